/*
 * Builds the zip reader's exception.
 */
#include "transfer/ZipError.h"

namespace qv {

// OR leaves an opZip already set unchanged.
EZipError::EZipError(const std::string& message, TResultCode code, int systemError)
    : std::runtime_error(message), FZipError(code | opZip), FSystemError(systemError) {}

}  // namespace qv
