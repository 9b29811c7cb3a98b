/*
 * Hands both jobs to OpenSSL, whose CRYPTO_memcmp returns 0 for equal ranges, empty ones included.
 */
#include "crypt/SecureMemory.h"

#include <openssl/crypto.h>

namespace qv {

void SecureWipe(void* data, size_t size) noexcept { OPENSSL_cleanse(data, size); }

bool EqualInConstantTime(const void* a, const void* b, size_t size) noexcept {
    return CRYPTO_memcmp(a, b, size) == 0;
}

}  // namespace qv
