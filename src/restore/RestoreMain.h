#pragma once
// The restore engine: the job with its three modes, the frontend it talks through, and the
// building blocks the modes share.
#include "restore/Frontend.h"
#include "restore/Overwrite.h"
#include "restore/PasswordBytes.h"
#include "restore/RestoreJob.h"
#include "restore/ScheduleScan.h"
#include "restore/SecretBytes.h"
#include "restore/ZipPath.h"
