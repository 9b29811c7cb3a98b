// AES blocks and HMAC-SHA1 from OpenSSL 3's libcrypto.
#include "crypt/CipherBackend.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <new>

namespace qv {
namespace {

// Algorithm objects are fetched once per process and shared by every context.
struct TAlgorithms {
    // The order 128, 192, 256 is what SetKey's index relies on.
    EVP_CIPHER* Aes[3];
    EVP_MAC* Hmac;
    TAlgorithms() {
        Aes[0] = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
        Aes[1] = EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr);
        Aes[2] = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
        Hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!Aes[0] || !Aes[1] || !Aes[2] || !Hmac) throw std::bad_alloc();
    }
    ~TAlgorithms() {
        for (EVP_CIPHER* c : Aes) EVP_CIPHER_free(c);
        EVP_MAC_free(Hmac);
    }
};

const TAlgorithms& Algorithms() {
    // Built on the first call, once even with several threads. If the constructor throws, the next
    // call tries again.
    static const TAlgorithms algorithms;
    return algorithms;
}

}  // namespace

struct TAesBlocks::TState {
    EVP_CIPHER_CTX* Ctx = EVP_CIPHER_CTX_new();
    // The free function wipes the key schedule it holds.
    ~TState() { EVP_CIPHER_CTX_free(Ctx); }
};

TAesBlocks::TAesBlocks() : FState(std::make_unique<TState>()) {
    if (!FState->Ctx) throw std::bad_alloc();
}

TAesBlocks::~TAesBlocks() = default;

void TAesBlocks::SetKey(const uint8_t* key, size_t length) {
    // The length only selects the cipher and is not passed on: anything but 16 or 24 means
    // AES-256, so the key must then have 32 bytes.
    const EVP_CIPHER* cipher = Algorithms().Aes[length == 16 ? 0 : length == 24 ? 1 : 2];
    if (EVP_EncryptInit_ex2(FState->Ctx, cipher, key, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(FState->Ctx, 0) != 1)
        throw std::bad_alloc();
}

void TAesBlocks::Encrypt(const uint8_t* in, uint8_t* out, size_t blocks) {
    int outLength = 0;
    // The byte count must fit an int, so one call takes at most 134,217,727 blocks. Whole blocks
    // without padding leave nothing for a final call.
    EVP_EncryptUpdate(FState->Ctx, out, &outLength, in, static_cast<int>(blocks * 16));
}

struct THmacSha1::TState {
    EVP_MAC_CTX* Ctx = EVP_MAC_CTX_new(Algorithms().Hmac);
    // True from Start until Finish, so a second Finish without a new Start returns false.
    bool Live = false;
    ~TState() { EVP_MAC_CTX_free(Ctx); }
};

THmacSha1::THmacSha1() : FState(std::make_unique<TState>()) {
    if (!FState->Ctx) throw std::bad_alloc();
}

THmacSha1::~THmacSha1() = default;

void THmacSha1::Start(const uint8_t* key, size_t length) {
    // The parameter takes a non-const pointer, hence the local array; the 0 below lets OpenSSL
    // measure the string.
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    FState->Live = EVP_MAC_init(FState->Ctx, key, length, params) == 1;
    if (!FState->Live) throw std::bad_alloc();
}

void THmacSha1::Update(const uint8_t* data, size_t length) {
    if (length) EVP_MAC_update(FState->Ctx, data, length);
}

bool THmacSha1::Finish(uint8_t digest[kDigestLength]) {
    // Starts zeroed, so a Finish without a Start fills the digest with zeros and does not leave it
    // unset.
    uint8_t full[EVP_MAX_MD_SIZE] = {};
    size_t outLength = 0;
    const bool ok = FState->Live && EVP_MAC_final(FState->Ctx, full, &outLength, sizeof full) == 1 &&
                    outLength == kDigestLength;
    FState->Live = false;
    for (size_t i = 0; i < kDigestLength; ++i) digest[i] = full[i];
    // Unlike a plain memset before return, this wipe is not optimised away.
    OPENSSL_cleanse(full, sizeof full);
    return ok;
}

}  // namespace qv
