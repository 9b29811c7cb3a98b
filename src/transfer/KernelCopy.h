#pragma once
// Moves bytes from one open file to another without passing them through user memory, where the
// system can (a plain copy needs no look at the bytes).
#include <cstddef>
#include <cstdint>

namespace qv {

// Copies up to n bytes from inFd at inOffset to outFd at outOffset. Returns the bytes copied
// (0 when the source ends at inOffset), or -1 with the system's error number in `err`. `err` is
// errNotSupported when the system cannot do this for these two files (the caller then copies
// through a buffer).
int64_t KernelCopy(int inFd, int64_t inOffset, int outFd, int64_t outOffset, size_t n, int& err);

}  // namespace qv
