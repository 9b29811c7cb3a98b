/*
 * Serves random bytes out of Output and, once its 260 bytes are used up, rebuilds both buffers
 * from the old pool and fresh source bytes. PrngInit has to run before PrngRandom, which relies on
 * the source and position it sets. The context changes on each draw and holds no lock, so threads
 * that share one must take turns.
 */
#include "crypt/Prng.h"

#include <cstring>

#include "crypt/SecureMemory.h"
#include "crypt/Sha1Block.h"

namespace qv {
namespace {

constexpr uint32_t kDigest = 20;

uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Update(TPrngContext& ctx) {
    // The old pool is saved before the source overwrites it, so the XOR below can carry its
    // content into the new pool.
    std::memcpy(ctx.Output, ctx.Pool, kPoolSize);
    uint32_t filled = 0;
    while (filled < kPoolSize) {
        int n = ctx.Source(ctx.Pool + filled, kPoolSize - filled);
        // A source that fails would loop forever; one that overfills would write past the pool.
        if (n <= 0) break;
        filled += static_cast<uint32_t>(n) < kPoolSize - filled ? static_cast<uint32_t>(n) : kPoolSize - filled;
    }
    for (uint32_t i = 0; i < kPoolSize; ++i) ctx.Pool[i] ^= static_cast<uint8_t>(~ctx.Output[i]);
    PrngMix(ctx.Pool);
    PrngMix(ctx.Output);
}

}  // namespace

void PrngMix(uint8_t buffer[kPoolSize]) {
    uint8_t block[64];
    uint32_t state[5];
    for (uint32_t i = 0; i < kPoolSize; i += kDigest) {
        // Each block is chained from the 20 bytes before it and the first from the last: i = 0
        // gives 260 - 20 = 240, i = 20 gives 0.
        const uint32_t chain = (i == 0 ? kPoolSize : i) - kDigest;
        for (int w = 0; w < 5; ++w) state[w] = LoadLe32(buffer + chain + 4 * w);
        // The 64 bytes wrap around the end: at i = 240, k = 20 reads buffer[0], which this pass
        // has already mixed.
        for (uint32_t k = 0; k < 64; ++k) block[k] = buffer[(i + k) % kPoolSize];
        Sha1Compress(state, block);
        for (int w = 0; w < 5; ++w) StoreLe32(buffer + i + 4 * w, state[w]);
    }
    SecureWipe(block, sizeof block);
    SecureWipe(state, sizeof state);
}

void PrngInit(TEntropySource source, TPrngContext& ctx) {
    std::memset(&ctx, 0, sizeof ctx);
    ctx.Source = source;
    Update(ctx);
    for (int i = 0; i < 20; ++i) PrngMix(ctx.Pool);
    Update(ctx);
}

void PrngRandom(uint8_t* out, uint32_t count, TPrngContext& ctx) {
    for (uint32_t i = 0; i < count; ++i) {
        if (ctx.Position >= kPoolSize) {
            Update(ctx);
            ctx.Position = 0;
        }
        out[i] = ctx.Output[ctx.Position++];
    }
}

void PrngClear(TPrngContext& ctx) { SecureWipe(&ctx, sizeof ctx); }

}  // namespace qv
