/*
 * Derives key bytes from a password and salt by PBKDF2 with HMAC-SHA1. PreparePasswordPads
 * compresses the two key pads once, and the HMACs that follow start from copies of those states
 * instead of hashing the password again. For each 20-byte output block FirstU makes the first
 * value, then Pbkdf2IterateLanes runs the remaining iterations, or IteratePortable when that
 * returns false. The derivation only reads the pads, so one prepared password can serve many
 * salts.
 */
#include "crypt/Pbkdf2.h"

#include <algorithm>
#include <cstring>

#include "crypt/Pbkdf2Lanes.h"
#include "crypt/SecureMemory.h"
#include "crypt/Sha1Block.h"

namespace qv {
namespace {

constexpr size_t kBlock = 64;
constexpr size_t kDigest = 20;
constexpr uint32_t kSha1Init[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

void StoreBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void StoreDigest(uint8_t* out, const uint32_t state[5]) {
    for (int i = 0; i < 5; ++i) StoreBe32(out + 4 * i, state[i]);
}

// Finishes a SHA-1 that has already absorbed `prefix` bytes (whole blocks) into `state`,
// with `length` more bytes of message.
void Sha1Finish(uint32_t state[5], uint64_t prefix, const uint8_t* msg, size_t length, uint8_t digest[20]) {
    // Taken before the loop lowers `length`. The prefix counts too, since SHA-1 pads with the
    // length of the whole message, including blocks absorbed earlier.
    const uint64_t bits = (prefix + length) * 8;
    while (length >= kBlock) {
        Sha1Compress(state, msg);
        msg += kBlock;
        length -= kBlock;
    }
    uint8_t tail[2 * kBlock] = {};
    if (length) std::memcpy(tail, msg, length);
    tail[length] = 0x80;
    // The 0x80 byte and the 8-byte length must fit behind the message: 55 bytes left over still
    // fill one block exactly (55 + 1 + 8 = 64), while 56 need a second.
    const size_t total = length + 1 + 8 <= kBlock ? kBlock : 2 * kBlock;
    for (int i = 0; i < 8; ++i) tail[total - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    Sha1Compress(state, tail);
    if (total == 2 * kBlock) Sha1Compress(state, tail + kBlock);
    StoreDigest(digest, state);
    SecureWipe(tail, sizeof tail);
}

}  // namespace

void PreparePasswordPads(const uint8_t* password, size_t passwordLength, TPasswordPads& pads) {
    uint8_t key[kBlock] = {};
    // HMAC's rule for keys longer than a block: the 20-byte digest stands in for the password,
    // with zeros behind it. A password of exactly 64 bytes is used as it is.
    if (passwordLength > kBlock) {
        uint32_t state[5];
        std::memcpy(state, kSha1Init, sizeof state);
        Sha1Finish(state, 0, password, passwordLength, key);
        SecureWipe(state, sizeof state);
    } else if (passwordLength) {
        std::memcpy(key, password, passwordLength);
    }
    uint8_t pad[kBlock];
    for (size_t i = 0; i < kBlock; ++i) pad[i] = key[i] ^ 0x36;
    std::memcpy(pads.Inner, kSha1Init, sizeof pads.Inner);
    // The state now stands after one full block, which is why later Sha1Finish calls count kBlock
    // in their prefix.
    Sha1Compress(pads.Inner, pad);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = key[i] ^ 0x5c;
    std::memcpy(pads.Outer, kSha1Init, sizeof pads.Outer);
    Sha1Compress(pads.Outer, pad);
    SecureWipe(key, sizeof key);
    SecureWipe(pad, sizeof pad);
}

void ClearPasswordPads(TPasswordPads& pads) { SecureWipe(&pads, sizeof pads); }

namespace {

// U1 = HMAC(password, salt || INT(index)).
void FirstU(const TPasswordPads& pads, const uint8_t* salt, size_t saltLength, uint32_t index, uint8_t u[20]) {
    uint8_t be[4];
    StoreBe32(be, index);
    uint32_t s[5];
    std::memcpy(s, pads.Inner, sizeof s);
    // Whole blocks of the salt first, then its rest with INT(i).
    const size_t whole = (saltLength / kBlock) * kBlock;
    for (size_t k = 0; k < whole; k += kBlock) Sha1Compress(s, salt + k);
    // At most 63 salt bytes remain after the whole blocks, so with the 4-byte index the rest
    // always fits.
    uint8_t rest[kBlock + 4];
    if (saltLength > whole) std::memcpy(rest, salt + whole, saltLength - whole);
    std::memcpy(rest + (saltLength - whole), be, 4);
    uint8_t inner[kDigest];
    // For a 16-byte salt `whole` is 0 and `rest` holds 20 bytes, so the hashed length is 64 + 20 =
    // 84 bytes.
    Sha1Finish(s, kBlock + whole, rest, saltLength - whole + 4, inner);
    std::memcpy(s, pads.Outer, sizeof s);
    Sha1Finish(s, kBlock, inner, kDigest, u);
    SecureWipe(rest, sizeof rest);
    SecureWipe(inner, sizeof inner);
    SecureWipe(s, sizeof s);
}

// Iterations 2..c of one block without the SHA instructions: two compressions each.
void IteratePortable(const TPasswordPads& pads, uint32_t iterations, const uint32_t u1[5], uint32_t t[5]) {
    // The message of every iteration after the first is one 20-byte digest: one padded block
    // whose length field (64 + 20 bytes) never changes.
    uint8_t block[kBlock] = {};
    block[kDigest] = 0x80;
    // 84 bytes are 672 bits, so the block ends in 0x02 0xA0. Both hashes of an iteration take a
    // 20-byte digest after one pad block, so the same padding serves both.
    const uint64_t bits = (kBlock + kDigest) * 8;
    for (int i = 0; i < 8; ++i) block[kBlock - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    uint32_t u[5], st[5];
    std::memcpy(u, u1, sizeof u);
    std::memcpy(t, u1, sizeof u);
    // Starts at 1 because `u1` is the first iteration and is already in `t`: 1000 iterations make
    // 999 rounds here.
    for (uint32_t j = 1; j < iterations; ++j) {
        // Overwrites just the first 20 bytes; the padding set up above stays in place.
        StoreDigest(block, u);
        std::memcpy(st, pads.Inner, sizeof st);
        Sha1Compress(st, block);
        StoreDigest(block, st);
        std::memcpy(u, pads.Outer, sizeof u);
        Sha1Compress(u, block);
        for (int k = 0; k < 5; ++k) t[k] ^= u[k];
    }
    SecureWipe(block, sizeof block);
    SecureWipe(u, sizeof u);
    SecureWipe(st, sizeof st);
}

// Reverses StoreBe32: the iteration code works on SHA-1 state words, while FirstU delivers bytes.
uint32_t LoadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

void DeriveKey(const TPasswordPads& pads, const uint8_t* salt, size_t saltLength, uint32_t iterations,
               uint8_t* out, size_t outLength) {
    // Rounds up to whole digests: 66 bytes need (66 + 19) / 20 = 4 blocks.
    const size_t blocks = (outLength + kDigest - 1) / kDigest;
    uint32_t u[kMaxLanes][5], t[kMaxLanes][5];
    uint8_t digest[kDigest];
    // Output blocks are independent chains: they run side by side in groups of kMaxLanes.
    for (size_t first = 0; first < blocks; first += kMaxLanes) {
        const int lanes = static_cast<int>(std::min<size_t>(kMaxLanes, blocks - first));
        for (int l = 0; l < lanes; ++l) {
            // PBKDF2 numbers its output blocks from 1, hence the + 1; the number is what makes the
            // chains differ.
            FirstU(pads, salt, saltLength, static_cast<uint32_t>(first + static_cast<size_t>(l) + 1), digest);
            for (int k = 0; k < 5; ++k) u[l][k] = LoadBe32(digest + 4 * k);
        }
        // With a single iteration the first value is already the result; a count of 0 is treated
        // the same way.
        if (iterations <= 1) {
            std::memcpy(t, u, sizeof t);
        } else if (!Pbkdf2IterateLanes(pads, lanes, iterations, u, t)) {
            for (int l = 0; l < lanes; ++l) IteratePortable(pads, iterations, u[l], t[l]);
        }
        for (int l = 0; l < lanes; ++l) {
            StoreDigest(digest, t[l]);
            const size_t done = (first + static_cast<size_t>(l)) * kDigest;
            // The last block may be cut: for 66 bytes, block 4 starts at 60 and gives only 6 of
            // its 20 bytes.
            std::memcpy(out + done, digest, std::min(kDigest, outLength - done));
        }
    }
    SecureWipe(u, sizeof u);
    SecureWipe(t, sizeof t);
    SecureWipe(digest, sizeof digest);
}

void DeriveKey(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
               uint32_t iterations, uint8_t* out, size_t outLength) {
    // These pads last for one derivation. A caller with several salts for one password saves the
    // repeated pad work by keeping its own and using the overload above.
    TPasswordPads pads;
    PreparePasswordPads(password, passwordLength, pads);
    DeriveKey(pads, salt, saltLength, iterations, out, outLength);
    ClearPasswordPads(pads);
}

}  // namespace qv
