#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "crypt/Prng.h"

namespace qv {

int GatherEntropy(uint8_t* buffer, uint32_t capacity) {
    const size_t n = capacity < 8 ? capacity : 8;
    if (n == 0) return 0;
    // Requests of up to 256 bytes from the kernel's pool are never cut short once it is seeded.
    for (;;) {
        const ssize_t got = getrandom(buffer, n, 0);
        if (got == static_cast<ssize_t>(n)) return static_cast<int>(n);
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    // No kernel source at all: a fine-grained clock is the last resort.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t v = static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(v >> (8 * i));
    return static_cast<int>(n);
}

}  // namespace qv
