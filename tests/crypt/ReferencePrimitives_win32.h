/*
 * Derives PBKDF2 key material, encrypts AES blocks and computes shortened HMAC-SHA1 codes through
 * Windows CNG. Each function opens its own algorithm provider through a small owning wrapper and
 * lets it close on return, so no state passes between calls.
 */
#pragma once
// The reference's primitives from CNG's one-shot calls: BCryptDeriveKeyPBKDF2, a key of its own per
// AES call, BCryptHash for the HMAC. Failures give empty results, which the tests then refuse.
#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <string>
#include <vector>

namespace reftest {

// Owns one provider handle and closes it on destruction. Opening can fail without an exception:
// Get() then returns null, which callers must check first.
class TCngAlgorithm {
public:
    TCngAlgorithm(const wchar_t* id, ULONG flags) {
        // CNG reports failure as a negative NTSTATUS.
        if (BCryptOpenAlgorithmProvider(&FHandle, id, nullptr, flags) < 0) FHandle = nullptr;
    }
    ~TCngAlgorithm() {
        if (FHandle) BCryptCloseAlgorithmProvider(FHandle, 0);
    }
    // A copy would close the same handle twice.
    TCngAlgorithm(const TCngAlgorithm&) = delete;
    TCngAlgorithm& operator=(const TCngAlgorithm&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return FHandle; }

private:
    BCRYPT_ALG_HANDLE FHandle = nullptr;
};

inline std::vector<uint8_t> Pbkdf2(const std::string& password, const uint8_t* salt, size_t saltLength,
                                   size_t outLength, int iterations = 1000) {
    TCngAlgorithm hmac(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    std::vector<uint8_t> out(outLength);
    if (!hmac.Get() ||
        BCryptDeriveKeyPBKDF2(hmac.Get(), (PUCHAR)password.data(), static_cast<ULONG>(password.size()), (PUCHAR)salt,
                              static_cast<ULONG>(saltLength), static_cast<ULONGLONG>(iterations), out.data(),
                              static_cast<ULONG>(outLength), 0) < 0)
        return {};
    return out;
}

inline std::vector<uint8_t> AesEcb(const uint8_t* key, size_t keyLength, const uint8_t* in, size_t length) {
    TCngAlgorithm aes(BCRYPT_AES_ALGORITHM, 0);
    BCRYPT_KEY_HANDLE k = nullptr;
    std::vector<uint8_t> out(length);
    ULONG done = 0;
    // The order is binding: the key takes its chaining mode from the provider, so ECB is set
    // before the key is made. The chain stops at the first failure, leaving k null if no key was
    // created.
    const bool ok = aes.Get() &&
                    BCryptSetProperty(aes.Get(), BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_ECB,
                                      sizeof(BCRYPT_CHAIN_MODE_ECB), 0) >= 0 &&
                    BCryptGenerateSymmetricKey(aes.Get(), &k, nullptr, 0, (PUCHAR)key, static_cast<ULONG>(keyLength), 0) >= 0 &&
                    BCryptEncrypt(k, (PUCHAR)in, static_cast<ULONG>(length), nullptr, nullptr, 0, out.data(),
                                  static_cast<ULONG>(length), &done, 0) >= 0;
    // The key is destroyed here, before the provider it came from closes at the end of the
    // function.
    if (k) BCryptDestroyKey(k);
    if (!ok) return {};
    return out;
}

// The provider is opened with the HMAC flag, which is what makes BCryptHash use the key. Of the 20
// digest bytes the first 10 are returned.
inline std::vector<uint8_t> Hmac10(const uint8_t* key, size_t keyLength, const std::vector<uint8_t>& data) {
    TCngAlgorithm hmac(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    uint8_t mac[20];
    if (!hmac.Get() || BCryptHash(hmac.Get(), (PUCHAR)key, static_cast<ULONG>(keyLength), (PUCHAR)data.data(),
                                  static_cast<ULONG>(data.size()), mac, sizeof mac) < 0)
        return {};
    return std::vector<uint8_t>(mac, mac + 10);
}

}  // namespace reftest
