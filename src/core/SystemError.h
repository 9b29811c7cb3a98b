#pragma once
// The operating system's text for an error number, as it gives it (in its own language setting).
#include <string>

namespace qv {

// "Permission denied" for EACCES; any thread.
std::string SystemErrorText(int err);

}  // namespace qv
