#include "transfer/ZipError.h"

namespace qv {

EZipError::EZipError(const std::string& message, TResultCode code)
    : std::runtime_error(message), FZipError(code | opZip) {}

}  // namespace qv
