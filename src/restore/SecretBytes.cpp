/*
 * Zeroes a buffer byte by byte through a volatile pointer.
 */
#include "restore/SecretBytes.h"

namespace qv {

void WipeBytes(void* data, size_t size) noexcept {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

}  // namespace qv
