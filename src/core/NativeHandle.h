#pragma once
// The system's handle of an open file or folder: a descriptor on POSIX systems, a HANDLE on
// Windows; and its owned form, closed when the object goes.
#ifdef _WIN32
#include "core/UniqueHandle_win32.h"
#else
#include "core/UniqueFd.h"
#endif

namespace qv {

#ifdef _WIN32
using TNativeHandle = void*;
using TOwnedHandle = TUniqueHandle;
#else
using TNativeHandle = int;
using TOwnedHandle = TUniqueFd;
#endif

}  // namespace qv
