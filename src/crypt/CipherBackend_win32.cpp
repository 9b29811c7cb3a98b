// AES blocks and HMAC-SHA1 from Windows CNG (bcrypt).
#include "crypt/CipherBackend.h"

#include <windows.h>
#include <bcrypt.h>

#include <new>

namespace qv {
namespace {

// Negative NTSTATUS values are warnings and errors; zero and positive ones count as success.
bool Ok(NTSTATUS status) { return status >= 0; }

// The algorithm providers are opened once per process and shared by every object.
struct TProviders {
    BCRYPT_ALG_HANDLE Aes = nullptr;
    BCRYPT_ALG_HANDLE Hmac = nullptr;
    TProviders() {
        // Each later step runs only while ok holds, so after a failure the handles not yet opened
        // are still null and Close skips them.
        bool ok = Ok(BCryptOpenAlgorithmProvider(&Aes, BCRYPT_AES_ALGORITHM, nullptr, 0));
        // Each block on its own: the counter mode is built above this.
        ok = ok && Ok(BCryptSetProperty(Aes, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_ECB,
                                        sizeof(BCRYPT_CHAIN_MODE_ECB), 0));
        // The HMAC flag is what lets BCryptCreateHash take a key in Start.
        ok = ok && Ok(BCryptOpenAlgorithmProvider(&Hmac, BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG));
        if (!ok) {
            // A constructor that throws never gets its destructor run, so the handles must be
            // closed here.
            Close();
            throw std::bad_alloc();
        }
    }
    ~TProviders() { Close(); }
    void Close() {
        if (Aes) BCryptCloseAlgorithmProvider(Aes, 0);
        if (Hmac) BCryptCloseAlgorithmProvider(Hmac, 0);
        Aes = Hmac = nullptr;
    }
};

const TProviders& Providers() {
    static const TProviders providers;
    return providers;
}

}  // namespace

struct TAesBlocks::TState {
    BCRYPT_KEY_HANDLE Key = nullptr;
    // Destroying a key wipes its schedule.
    void Drop() {
        if (Key) BCryptDestroyKey(Key);
        Key = nullptr;
    }
    ~TState() { Drop(); }
};

// Opening the providers here reports a failure at construction, before any key is set. It also
// makes them outlive a static object of this class, as statics are destroyed in reverse order of
// completion.
TAesBlocks::TAesBlocks() : FState(std::make_unique<TState>()) { Providers(); }

TAesBlocks::~TAesBlocks() = default;

void TAesBlocks::SetKey(const uint8_t* key, size_t length) {
    // The old key goes first, since the call below overwrites the handle and would lose it.
    FState->Drop();
    if (!Ok(BCryptGenerateSymmetricKey(Providers().Aes, &FState->Key, nullptr, 0, const_cast<PUCHAR>(key),
                                       static_cast<ULONG>(length), 0)))
        throw std::bad_alloc();
}

void TAesBlocks::Encrypt(const uint8_t* in, uint8_t* out, size_t blocks) {
    ULONG done = 0;
    // With no padding flag CNG accepts only multiples of the block size, which blocks * 16
    // ensures. The product must fit a 32-bit ULONG.
    const ULONG bytes = static_cast<ULONG>(blocks * 16);
    if (!FState->Key ||
        !Ok(BCryptEncrypt(FState->Key, const_cast<PUCHAR>(in), bytes, nullptr, nullptr, 0, out, bytes, &done, 0)))
        throw std::bad_alloc();
}

struct THmacSha1::TState {
    BCRYPT_HASH_HANDLE Hash = nullptr;
    void Drop() {
        if (Hash) BCryptDestroyHash(Hash);
        Hash = nullptr;
    }
    ~TState() { Drop(); }
};

THmacSha1::THmacSha1() : FState(std::make_unique<TState>()) { Providers(); }

THmacSha1::~THmacSha1() = default;

void THmacSha1::Start(const uint8_t* key, size_t length) {
    FState->Drop();
    if (!Ok(BCryptCreateHash(Providers().Hmac, &FState->Hash, nullptr, 0, const_cast<PUCHAR>(key),
                             static_cast<ULONG>(length), 0)))
        throw std::bad_alloc();
}

void THmacSha1::Update(const uint8_t* data, size_t length) {
    // A code that was never started stays so; Finish then reports it.
    if (length && FState->Hash) BCryptHashData(FState->Hash, const_cast<PUCHAR>(data), static_cast<ULONG>(length), 0);
}

bool THmacSha1::Finish(uint8_t digest[kDigestLength]) {
    const bool ok = FState->Hash && Ok(BCryptFinishHash(FState->Hash, digest, kDigestLength, 0));
    // A finished hash takes no more data, so it is dropped whatever the result; another Finish
    // before a new Start then returns false.
    FState->Drop();
    // On failure the caller gets zeros, not leftover bytes.
    if (!ok)
        for (size_t i = 0; i < kDigestLength; ++i) digest[i] = 0;
    return ok;
}

}  // namespace qv
