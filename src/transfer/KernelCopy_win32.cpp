#include "transfer/KernelCopy.h"

#include "core/SystemError.h"

namespace qv {

// Windows has no copy between two open files inside the system (CopyFileExW copies by name, which
// would bypass the pending file of the target folder): the worker copies through its buffer.
int64_t KernelCopy(TNativeHandle, int64_t, TNativeHandle, int64_t, size_t, int& err) {
    err = errNotSupported;
    return -1;
}

}  // namespace qv
