#pragma once
// Whether a backup copy may be written over what the target holds (Always, Only older, Never).
#include <cstdint>
#include <string>

#include "restore/Frontend.h"

namespace qv {

class TTargetDir;

struct TOverwriteOptions {
    TOverwriteMode Mode = TOverwriteMode::omNever;
    bool Protected = false;   // a read-only target may be replaced (the worker's Overwrite)
    int32_t DeltaTime = 2;    // tolerance in seconds
    bool DstIgnore = false;   // a backup newer by one hour (within the tolerance) is not written
};

// Mode Only older for an existing target: d = source - target in 32-bit arithmetic; written when
// d > tolerance, and with the one-hour setting only when also |d - 3600| > tolerance.
bool NewerThanTarget(int32_t sourceTime, int32_t targetTime, int32_t deltaTime, bool dstIgnore);

// The decision and, when the target stays, which rule kept it.
struct TOverwriteDecision {
    bool Write = true;
    bool Exists = false;                     // a file (or link) is at the target path
    TItemCause Cause = TItemCause::icNone;  // not written: icNever, icNotNewer or icOneHour
    int32_t TimeDiff = 0;                    // mode Only older, existing target: backup - target
    int TargetAttr = -1;                     // attribute word of the entry there (a folder too), -1 none
};

// The decision for the file `rel` below the target folder (links are not followed) and the backup
// copy's time in Unix seconds. Changes nothing: a read-only target is replaced only when the new
// file is complete (see Protected), so a failure leaves it exactly as it was.
TOverwriteDecision DecideOverwrite(const TOverwriteOptions& options, const TTargetDir& dir, const std::string& rel,
                                   int32_t sourceTime);
inline bool CanOverwrite(const TOverwriteOptions& options, const TTargetDir& dir, const std::string& rel,
                         int32_t sourceTime) {
    return DecideOverwrite(options, dir, rel, sourceTime).Write;
}

}  // namespace qv
