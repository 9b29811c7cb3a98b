/*
 * Encrypts and authenticates a record: password and salt become key material, the material sets up
 * a context, and the context carries the counter, leftover keystream and running authentication
 * code from call to call. A caller starts with one of the set-up functions, passes the data in
 * order through EncryptData or DecryptData, and ends with FinishMac. The code is computed over
 * ciphertext in both directions, so the keystream runs first when encrypting and second when
 * decrypting.
 */
#include "crypt/CryptContext.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "crypt/SecureMemory.h"

namespace qv {
namespace {

// Counter blocks are encrypted in batches, so a large buffer costs a few library calls.
constexpr size_t kBatchBlocks = 512;

// One 8-byte move on little-endian machines (the byte-wise form is far slower in the batch loop).
uint64_t LoadLe64(const uint8_t* p) {
    uint64_t v;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 8);
    } else {
        v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    }
    return v;
}

void StoreLe64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 8);
    } else {
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// out = in ^ key, 32 bytes a step; `out` may be `in`.
void XorInto(uint8_t* out, const uint8_t* in, const uint8_t* key, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // A whole step is read into locals before anything is written, which is what lets `out` be
        // `in`; memcpy also lifts any alignment demand. With n = 48, one 32-byte step runs and the
        // loop below does the last 16 bytes singly.
        uint64_t a[4], b[4];
        std::memcpy(a, in + i, 32);
        std::memcpy(b, key + i, 32);
        for (int k = 0; k < 4; ++k) a[k] ^= b[k];
        std::memcpy(out + i, a, 32);
    }
    for (; i < n; ++i) out[i] = in[i] ^ key[i];
}

// Data passes through in slices small enough to stay in the first-level cache between the
// authentication code and the keystream.
constexpr size_t kSlice = 16 * 1024;

}  // namespace

TFCryptContext::TFCryptContext() = default;

TFCryptContext::~TFCryptContext() {
    // The library objects wipe the key schedules they hold.
    SecureWipe(FCounter, sizeof FCounter);
    SecureWipe(FKeystream, sizeof FKeystream);
}

void DeriveKeyMaterial(int mode, const TPasswordPads& pads, const uint8_t* salt, uint8_t* material) {
    // For mode 3 this turns a 16-byte salt into 66 bytes, laid out as InitCryptContextFromKeys
    // reads them: AES key, HMAC key, verification value.
    DeriveKey(pads, salt, static_cast<size_t>(SaltLength(mode)), kKeyIterations, material,
              static_cast<size_t>(KeyMaterialLength(mode)));
}

int InitCryptContextFromKeys(int mode, uint32_t passwordLength, const uint8_t* material, uint8_t* pwdVer,
                             TFCryptContext& ctx) {
    if (passwordLength > 128) return kPasswordTooLong;
    if (mode < 1 || mode > 3) return kBadKeyMode;
    ctx.FMode = mode;
    ctx.FPwdLength = passwordLength;
    const int keyLength = KeyLength(mode);
    // Marks the stored keystream as used up, so nothing left from an earlier record is applied to
    // this one. The zero counter is raised before use, which makes the first block number 1.
    ctx.FPosition = 16;
    std::memset(ctx.FCounter, 0, sizeof ctx.FCounter);

    // The verification value follows the two keys: in mode 3 bytes 0-31 are the AES key, 32-63 the
    // HMAC key and 64-65 this value.
    pwdVer[0] = material[2 * keyLength];
    pwdVer[1] = material[2 * keyLength + 1];
    // Library failures here mean memory exhaustion; the context would be unusable, so they raise.
    ctx.FMacLive = false;
    // FMacLive is down while the keys are set, so if either call raises, FinishMac reports 0 for
    // this context.
    ctx.FCipher.SetKey(material, static_cast<size_t>(keyLength));
    ctx.FMac.Start(material + keyLength, static_cast<size_t>(keyLength));
    ctx.FMacLive = true;
    return 0;
}

int InitCryptContext(int mode, const TPasswordPads& pads, uint32_t passwordLength, const uint8_t* salt,
                     uint8_t* pwdVer, TFCryptContext& ctx) {
    if (passwordLength > 128) return kPasswordTooLong;
    // Must come before the derivation: the mode sets how much is written, and mode 4 would put 82
    // bytes into the 66 of `material`.
    if (mode < 1 || mode > 3) return kBadKeyMode;
    uint8_t material[kMaxKeyMaterial];
    DeriveKeyMaterial(mode, pads, salt, material);
    // A destructor does the wiping because the set-up below may raise; the key bytes are cleared
    // on that path too.
    struct TWipe {
        uint8_t* M;
        ~TWipe() { SecureWipe(M, kMaxKeyMaterial); }
    } wipe{material};
    return InitCryptContextFromKeys(mode, passwordLength, material, pwdVer, ctx);
}

int InitCryptContext(int mode, const uint8_t* password, uint32_t passwordLength, const uint8_t* salt,
                     uint8_t* pwdVer, TFCryptContext& ctx) {
    if (passwordLength > 128) return kPasswordTooLong;
    if (mode < 1 || mode > 3) return kBadKeyMode;
    TPasswordPads pads;
    PreparePasswordPads(password, passwordLength, pads);
    const int rc = InitCryptContext(mode, pads, passwordLength, salt, pwdVer, ctx);
    ClearPasswordPads(pads);
    return rc;
}

// Calls continue one keystream, so a record may be cut anywhere. After set-up, 40 bytes use
// counters 1 and 2 for whole blocks and 3 for the last 8 bytes, leaving FPosition at 8; the next
// call starts with byte 8 of that stored block.
void ApplyKeystream(const uint8_t* in, uint8_t* out, size_t length, TFCryptContext& ctx) {
    // Finish the current keystream block first.
    while (length && ctx.FPosition < 16) {
        *out++ = *in++ ^ ctx.FKeystream[ctx.FPosition++];
        --length;
    }
    if (!length) return;

    // FCounter holds the number of the last block used, hence the increment before each store
    // below.
    uint64_t counter = LoadLe64(ctx.FCounter);
    if (length >= 16) {
        alignas(64) uint8_t counters[kBatchBlocks * 16];
        alignas(64) uint8_t stream[kBatchBlocks * 16];
        size_t blocks = length / 16;
        // Later batches are no larger than the first, so clearing and wiping this many blocks
        // covers all rounds.
        const size_t firstBatch = std::min(blocks, kBatchBlocks);
        // Bytes 8-15 of every counter block stay zero.
        std::memset(counters, 0, firstBatch * 16);
        while (blocks) {
            const size_t batch = std::min(blocks, kBatchBlocks);
            for (size_t b = 0; b < batch; ++b) StoreLe64(counters + 16 * b, ++counter);
            ctx.FCipher.Encrypt(counters, stream, batch);
            XorInto(out, in, stream, batch * 16);
            in += batch * 16;
            out += batch * 16;
            length -= batch * 16;
            blocks -= batch;
        }
        SecureWipe(stream, firstBatch * 16);
    }
    if (length) {
        // A partial block: keep its keystream for the next call.
        uint8_t block[16] = {};
        StoreLe64(block, ++counter);
        ctx.FCipher.Encrypt(block, ctx.FKeystream, 1);
        XorInto(out, in, ctx.FKeystream, length);
        // Bytes from here to 15 are still unused, and the next call must spend them before it
        // raises the counter.
        ctx.FPosition = static_cast<uint32_t>(length);
    }
    StoreLe64(ctx.FCounter, counter);
}

void ApplyKeystream(uint8_t* buffer, size_t length, TFCryptContext& ctx) { ApplyKeystream(buffer, buffer, length, ctx); }

void AuthenticateData(const uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    ctx.FMac.Update(buffer, length);
}

void EncryptData(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    for (size_t done = 0; done < length;) {
        const size_t n = std::min(kSlice, length - done);
        ApplyKeystream(buffer + done, n, ctx);
        // Must follow the keystream: the buffer holds ciphertext only now.
        AuthenticateData(buffer + done, n, ctx);
        done += n;
    }
}

void DecryptData(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    for (size_t done = 0; done < length;) {
        const size_t n = std::min(kSlice, length - done);
        // Must precede the keystream, which overwrites the ciphertext in place.
        AuthenticateData(buffer + done, n, ctx);
        ApplyKeystream(buffer + done, n, ctx);
        done += n;
    }
}

int FinishMac(uint8_t* mac, TFCryptContext& ctx) {
    uint8_t full[THmacSha1::kDigestLength] = {};
    // The flag is tested first, so Finish is not called on a code that was never started or has
    // already ended; `full` then stays zero and zeros are copied out.
    const bool ok = ctx.FMacLive && ctx.FMac.Finish(full);
    ctx.FMacLive = false;
    std::memcpy(mac, full, kMacLength);
    SecureWipe(full, sizeof full);
    return ok ? kMacLength : 0;
}

}  // namespace qv
