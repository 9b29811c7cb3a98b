/*
 * Makes one copy_file_range call, repeated only when a signal interrupts it, and sorts failures
 * into those a buffered copy can get round and real errors.
 */
#include "transfer/KernelCopy.h"

#include <unistd.h>

#include <cerrno>

namespace qv {

int64_t KernelCopy(int inFd, int64_t inOffset, int outFd, int64_t outOffset, size_t n, int& err) {
    // With explicit offsets the call leaves both descriptors' own file positions where they were.
    off_t in = static_cast<off_t>(inOffset);
    off_t out = static_cast<off_t>(outOffset);
    for (;;) {
        const ssize_t r = copy_file_range(inFd, &in, outFd, &out, n, 0);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        // Not possible between these files (other file systems, old kernels, special files).
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF ||
            errno == ETXTBSY || errno == EPERM)
            err = ENOSYS;
        else
            err = errno;
        return -1;
    }
}

}  // namespace qv
