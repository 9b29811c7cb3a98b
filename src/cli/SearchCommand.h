#pragma once
// The commands that search a backup instead of running the restore job: find and versions. What
// they find is written to standard output as it is found; places that cannot be read go to
// standard error. Ctrl-C ends them at once.
#include "cli/CliOptions.h"

namespace qv {

// Runs options.Command (ccFind or ccVersions) writing to `outFd` and `errFd`; the exit status:
// 0 something found and nothing failed, 1 nothing found, a place that could not be read or output
// that could not be written, 3 stopped.
int RunSearchCommand(const TCliOptions& options, int outFd, int errFd);

}  // namespace qv
