#pragma once
// Connects the frontend to this process: standard output and error, the terminal, the password
// source chosen by the options and the environment.
#include "cli/CliOptions.h"
#include "cli/TerminalFrontend.h"

namespace qv {

// Chooses the password source: --password-file, else --password-command, else QVRESTORE_PASSWORD
// (always taken out of the environment), else none (the terminal prompt, when there is a terminal).
TFrontendIo MakeFrontendIo(const TCliOptions& options);

}  // namespace qv
