// The random pool that produces salts, and the operating-system entropy under it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "crypt/Prng.h"
#include "crypt/Sha1Block.h"

using namespace qv;

namespace {

// A predictable source that records how it was called.
std::vector<uint32_t> gCalls;
// Tests that compare streams set this back to 0 before each PrngInit; otherwise the second pool
// would start from different entropy. It wraps after 255.
uint8_t gNext = 0;
// At most 8 bytes are handed out per call, whatever the capacity, so filling a pool takes repeated
// calls: a capacity of 260 gives 8 bytes, one of 4 gives 4.
int CountingSource(uint8_t* buffer, uint32_t capacity) {
    gCalls.push_back(capacity);
    const uint32_t n = capacity < 8 ? capacity : 8;
    for (uint32_t i = 0; i < n; ++i) buffer[i] = gNext++;
    return static_cast<int>(n);
}

// The context carries on from piece to piece, so the result is one continuous stretch of its
// stream.
std::vector<uint8_t> Draw(TPrngContext& ctx, const std::vector<uint32_t>& pieces) {
    std::vector<uint8_t> out;
    for (uint32_t n : pieces) {
        std::vector<uint8_t> part(n);
        PrngRandom(part.data(), n, ctx);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

TEST(PrngMix, EachBlockIsCompressedWithThePreviousAsChainingValue) {
    uint8_t buffer[kPoolSize];
    for (uint32_t i = 0; i < kPoolSize; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
    uint8_t expected[kPoolSize];
    std::memcpy(expected, buffer, kPoolSize);
    for (uint32_t i = 0; i < kPoolSize; i += 20) {
        // The first block has no predecessor and takes the last 20 bytes of the pool, still
        // unmixed at that point.
        const uint32_t chainAt = i == 0 ? kPoolSize - 20 : i - 20;
        uint32_t state[5];
        std::memcpy(state, expected + chainAt, 20);  // little-endian words on this host
        uint8_t block[64];
        // The 64-byte window runs past its own 20 bytes and wraps at the end. Since results are
        // stored in place, the window at 240 reads 20 old bytes and then 44 already mixed ones
        // from the start.
        for (uint32_t k = 0; k < 64; ++k) block[k] = expected[(i + k) % kPoolSize];
        Sha1Compress(state, block);
        std::memcpy(expected + i, state, 20);
    }
    PrngMix(buffer);
    EXPECT_EQ(0, std::memcmp(buffer, expected, kPoolSize));
}

TEST(Prng, InitRefillsThePoolTwiceInCallsOfEightBytes) {
    gCalls.clear();
    gNext = 0;
    TPrngContext ctx;
    PrngInit(CountingSource, ctx);
    // The capacity passed is what is still missing: 260, 252 and so on down to 4, which makes 33
    // calls per refill.
    ASSERT_EQ(gCalls.size(), 66u);  // two refills of 32 x 8 + 1 x 4 bytes
    EXPECT_EQ(gCalls[0], 260u);
    EXPECT_EQ(gCalls[32], 4u);
    EXPECT_EQ(gCalls[33], 260u);
    PrngClear(ctx);
}

TEST(Prng, SameEntropyGivesTheSameStreamWhateverTheDrawSizes) {
    gNext = 0;
    TPrngContext a;
    PrngInit(CountingSource, a);
    const std::vector<uint8_t> one = Draw(a, {1000});
    gNext = 0;
    TPrngContext b;
    PrngInit(CountingSource, b);
    // The pieces also add up to 1000. 1 and 259 end exactly on the 260-byte pool size, while 300
    // and 416 are each larger than a pool.
    const std::vector<uint8_t> pieces = Draw(b, {1, 259, 16, 8, 300, 416});
    EXPECT_EQ(one, pieces);
    // The output is not the raw entropy and does not repeat every 260 bytes.
    EXPECT_NE(0, std::memcmp(one.data(), one.data() + 260, 260));
    PrngClear(a);
    PrngClear(b);
}

TEST(Prng, ClearZeroesTheWholeBlock) {
    TPrngContext ctx;
    PrngInit(GatherEntropy, ctx);
    PrngClear(ctx);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&ctx);
    for (size_t i = 0; i < sizeof ctx; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST(GatherEntropy, GivesAtMostEightBytesThatDifferBetweenCalls) {
    uint8_t buf[16];
    EXPECT_EQ(GatherEntropy(buf, 16), 8);
    EXPECT_EQ(GatherEntropy(buf, 8), 8);
    EXPECT_EQ(GatherEntropy(buf, 3), 3);
    EXPECT_EQ(GatherEntropy(buf, 1), 1);
    // A set drops duplicates, so reaching 50 entries proves that no two draws were equal.
    std::set<std::vector<uint8_t>> seen;
    for (int i = 0; i < 50; ++i) {
        std::vector<uint8_t> v(8);
        GatherEntropy(v.data(), 8);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Prng, TwoPoolsFromTheSystemSourceDiffer) {
    TPrngContext a, b;
    PrngInit(GatherEntropy, a);
    PrngInit(GatherEntropy, b);
    EXPECT_NE(Draw(a, {16}), Draw(b, {16}));
    PrngClear(a);
    PrngClear(b);
}
