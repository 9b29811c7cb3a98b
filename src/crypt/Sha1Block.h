#pragma once
// The raw SHA-1 compression function on a caller's chaining value: the random pool mixes with it
// and PBKDF2 runs its iterations on it.
#include <cstdint>

namespace qv {

// One SHA-1 compression of the 64-byte block (big-endian message words) into `state`,
// the chaining value added to the result as SHA-1 does.
void Sha1Compress(uint32_t state[5], const uint8_t block[64]);

}  // namespace qv
