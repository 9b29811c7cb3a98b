/*
 * Passes state and block to the portable version, which updates state in place.
 */
#include "crypt/Sha1Block.h"

#include "crypt/Sha1Portable.h"

namespace qv {

void Sha1Compress(uint32_t state[5], const uint8_t block[64]) { Sha1CompressPortable(state, block); }

}  // namespace qv
