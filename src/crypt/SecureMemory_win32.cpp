/*
 * Wipes with the Windows call and compares with a loop that has no early exit.
 */
#include "crypt/SecureMemory.h"

#include <windows.h>

#include <cstdint>

namespace qv {

void SecureWipe(void* data, size_t size) noexcept { SecureZeroMemory(data, size); }

bool EqualInConstantTime(const void* a, const void* b, size_t size) noexcept {
    const volatile uint8_t* x = static_cast<const volatile uint8_t*>(a);
    const volatile uint8_t* y = static_cast<const volatile uint8_t*>(b);
    uint8_t diff = 0;
    // Differing bits gather in diff and stay set: 0x41 against 0x43 leaves 0x02, whatever follows.
    for (size_t i = 0; i < size; ++i) diff = static_cast<uint8_t>(diff | (x[i] ^ y[i]));
    return diff == 0;
}

}  // namespace qv
