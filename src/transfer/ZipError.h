#pragma once
// The exception of the zip reader: a message and a result code that always carries opZip.
#include <stdexcept>
#include <string>

#include "core/ResultCodes.h"

namespace qv {

class EZipError : public std::runtime_error {
public:
    EZipError(const std::string& message, TResultCode code);
    // The result code with opZip (0x4000) added, e.g. 0x4120 for a damaged directory.
    TResultCode ZipError() const { return FZipError; }

private:
    TResultCode FZipError;
};

}  // namespace qv
