#pragma once
// The SHA-1 compression function (FIPS 180-4) in plain C++, for systems whose cryptography library
// offers no entry to it (Windows CNG hashes whole messages only).
#include <cstdint>

namespace qv {

// Same contract as Sha1Compress (crypt/Sha1Block.h).
void Sha1CompressPortable(uint32_t state[5], const uint8_t block[64]);

}  // namespace qv
