#pragma once
// The state of one run, shared by the files of the job (not part of the public interface).
#include <memory>
#include <string>
#include <vector>

#include "core/TargetDir.h"
#include "restore/RestoreJob.h"

namespace qv {

struct TRestoreJob::TRun {
    std::unique_ptr<TTargetDir> Dir;  // the target folder, opened once; null when it cannot be opened
    unsigned Copied = 0;
    unsigned Errors = 0;
    unsigned Failed = 0;
    bool StopFlag = false;            // a password prompt was cancelled
    std::vector<std::string> ErrorList;

    void AddError(const std::string& path, TResultCode code);
    void AddLine(const std::string& line);
};

// Kinds of backup file by name (and gzip header).
enum class TFileKind { fkPlain, fkGzip, fkEnc };

// Joins a folder below the target and a name ("" folder: the name alone).
std::string JoinRel(const std::string& folder, const std::string& name);

}  // namespace qv
