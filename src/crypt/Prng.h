#pragma once
// The random pool that produces salts: 13 SHA-1-sized blocks mixed with the SHA-1 compression,
// refilled from an entropy source whenever its output is used up.
#include <cstdint>

namespace qv {

// Fills up to `capacity` bytes and returns how many it filled.
using TEntropySource = int (*)(uint8_t* buffer, uint32_t capacity);

inline constexpr uint32_t kPoolSize = 260;

struct TPrngContext {
    uint8_t Pool[kPoolSize];
    uint8_t Output[kPoolSize];
    uint32_t Position;
    TEntropySource Source;
};

void PrngInit(TEntropySource source, TPrngContext& ctx);
void PrngRandom(uint8_t* out, uint32_t count, TPrngContext& ctx);
void PrngClear(TPrngContext& ctx);

// The pool's mixing step over one 260-byte buffer (exposed for tests).
void PrngMix(uint8_t buffer[kPoolSize]);

// Entropy from the operating system's random source: min(capacity, 8) bytes.
int GatherEntropy(uint8_t* buffer, uint32_t capacity);

}  // namespace qv
