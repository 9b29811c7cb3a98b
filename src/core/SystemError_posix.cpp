#include <cerrno>
#include <cstring>

#include "core/SystemError.h"

namespace qv {

const int errNoEntry = ENOENT;
const int errNotFolder = ENOTDIR;
const int errIsFolder = EISDIR;
const int errNotSupported = ENOSYS;
const int errMediumFull = ENOSPC;
const int errInvalid = EINVAL;

std::string SystemErrorText(int err) {
    char buffer[256];
    // The GNU form: returns a pointer to the text (maybe a static one, maybe the buffer).
    return strerror_r(err, buffer, sizeof buffer);
}

bool IsNoEntryError(int err) { return err == ENOENT; }

bool IsMediumFullError(int err) { return err == ENOSPC || err == EDQUOT; }

}  // namespace qv
