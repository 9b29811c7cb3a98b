#include "crypt/Sha1Block.h"

// OpenSSL 3 marks the low-level SHA-1 interface deprecated, yet it is the only public entry to the
// compression function (with its SHA-NI and AVX2 code paths). Silenced for this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace qv {

void Sha1Compress(uint32_t state[5], const uint8_t block[64]) {
    SHA_CTX c;
    c.h0 = state[0];
    c.h1 = state[1];
    c.h2 = state[2];
    c.h3 = state[3];
    c.h4 = state[4];
    SHA1_Transform(&c, block);
    state[0] = c.h0;
    state[1] = c.h1;
    state[2] = c.h2;
    state[3] = c.h3;
    state[4] = c.h4;
}

}  // namespace qv
