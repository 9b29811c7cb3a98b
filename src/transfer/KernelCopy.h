#pragma once
// Moves bytes from one open file to another without passing them through user memory, where the
// system can (a plain copy needs no look at the bytes).
#include <cstddef>
#include <cstdint>

#include "core/NativeHandle.h"

namespace qv {

// Copies up to n bytes from the file `in` at inOffset to `out` at outOffset. Returns the bytes copied
// (0 when the source ends at inOffset), or -1 with the system's error number in `err`. `err` is
// errNotSupported when the system cannot do this for these two files (the caller then copies
// through a buffer).
int64_t KernelCopy(TNativeHandle in, int64_t inOffset, TNativeHandle out, int64_t outOffset, size_t n, int& err);

}  // namespace qv
