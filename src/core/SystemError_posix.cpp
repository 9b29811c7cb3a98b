#include <cstring>

#include "core/SystemError.h"

namespace qv {

std::string SystemErrorText(int err) {
    char buffer[256];
    // The GNU form: returns a pointer to the text (maybe a static one, maybe the buffer).
    return strerror_r(err, buffer, sizeof buffer);
}

}  // namespace qv
