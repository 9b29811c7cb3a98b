#pragma once
// The exception of the zip reader: a message and a result code that always carries opZip.
#include <stdexcept>
#include <string>

#include "core/ResultCodes.h"

namespace qv {

class EZipError : public std::runtime_error {
public:
    // `systemError`: the system's error number behind the failure, where there is one.
    EZipError(const std::string& message, TResultCode code, int systemError = 0);
    // The result code with opZip (0x4000) added, e.g. 0x4120 for a damaged directory.
    TResultCode ZipError() const { return FZipError; }
    // The system's error number (or errReadOnlyTarget / errUnsafeName, core/TargetDir.h); 0 when none.
    int SystemError() const { return FSystemError; }

private:
    TResultCode FZipError;
    int FSystemError;
};

}  // namespace qv
