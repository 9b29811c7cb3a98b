/*
 * Derives PBKDF2 key material, encrypts AES blocks and computes shortened HMAC-SHA1 codes, each
 * call independent of the others and with no state kept between them.
 */
#pragma once
// The reference's primitives from OpenSSL's one-shot calls.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <string>
#include <vector>

namespace reftest {

inline std::vector<uint8_t> Pbkdf2(const std::string& password, const uint8_t* salt, size_t saltLength,
                                   size_t outLength, int iterations = 1000) {
    std::vector<uint8_t> out(outLength);
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltLength),
                           iterations, static_cast<int>(outLength), out.data());
    return out;
}

inline std::vector<uint8_t> AesEcb(const uint8_t* key, size_t keyLength, const uint8_t* in, size_t length) {
    const EVP_CIPHER* cipher = keyLength == 16 ? EVP_aes_128_ecb() : keyLength == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The extra block is room for EVP_EncryptUpdate, which may need more space than its input; it
    // is trimmed off below.
    std::vector<uint8_t> out(length + 16);
    int n = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, key, nullptr);
    // Without padding, whole blocks come out of the update call at once, so no final call is
    // needed. The length must therefore be a multiple of 16.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, in, static_cast<int>(length));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(length);
    return out;
}

// Only the first 10 of SHA-1's 20 bytes are returned, the part a record stores.
inline std::vector<uint8_t> Hmac10(const uint8_t* key, size_t keyLength, const std::vector<uint8_t>& data) {
    uint8_t mac[20];
    unsigned int n = 0;
    HMAC(EVP_sha1(), key, static_cast<int>(keyLength), data.data(), data.size(), mac, &n);
    return std::vector<uint8_t>(mac, mac + 10);
}

}  // namespace reftest
