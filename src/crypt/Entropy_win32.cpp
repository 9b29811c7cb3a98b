#include <windows.h>
#include <bcrypt.h>

#include "crypt/Prng.h"

namespace qv {

int GatherEntropy(uint8_t* buffer, uint32_t capacity) {
    const ULONG n = capacity < 8 ? capacity : 8;
    if (n == 0) return 0;
    if (BCryptGenRandom(nullptr, buffer, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) return static_cast<int>(n);
    // No system source at all: a fine-grained counter is the last resort.
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const uint64_t v = static_cast<uint64_t>(counter.QuadPart) ^ GetTickCount64();
    for (ULONG i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(v >> (8 * i));
    return static_cast<int>(n);
}

}  // namespace qv
