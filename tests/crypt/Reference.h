#pragma once
// An independent statement of the record format, built straight on the one-shot calls of the
// system's cryptography library: PBKDF2-HMAC-SHA1, AES-ECB of each counter block one at a time, HMAC
// over the ciphertext (ReferencePrimitives_posix.h: OpenSSL; ReferencePrimitives_win32.h: CNG).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "ReferencePrimitives_win32.h"
#else
#include "ReferencePrimitives_posix.h"
#endif

namespace reftest {

// XORs the keystream of counter blocks 1, 2, 3, ... (64-bit little-endian in bytes 0-7).
inline void Keystream(const uint8_t* key, size_t keyLength, std::vector<uint8_t>& data) {
    uint64_t counter = 0;
    for (size_t i = 0; i < data.size(); i += 16) {
        ++counter;
        uint8_t block[16] = {};
        for (int b = 0; b < 8; ++b) block[b] = static_cast<uint8_t>(counter >> (8 * b));
        const std::vector<uint8_t> ks = AesEcb(key, keyLength, block, 16);
        for (size_t k = 0; k < 16 && i + k < data.size(); ++k) data[i + k] ^= ks[k];
    }
}

inline std::vector<uint8_t> EncryptRecord(const std::vector<uint8_t>& plain, const std::string& password, int mode,
                                          const std::vector<uint8_t>& salt) {
    const size_t keyLength = 8 * mode + 8;
    const std::vector<uint8_t> km = Pbkdf2(password, salt.data(), salt.size(), 2 * keyLength + 2);
    std::vector<uint8_t> body = plain;
    Keystream(km.data(), keyLength, body);
    std::vector<uint8_t> record = salt;
    record.push_back(km[2 * keyLength]);
    record.push_back(km[2 * keyLength + 1]);
    record.insert(record.end(), body.begin(), body.end());
    const std::vector<uint8_t> mac = Hmac10(km.data() + keyLength, keyLength, body);
    record.insert(record.end(), mac.begin(), mac.end());
    return record;
}

// The plain data of a sound record, or nothing when the verification value or the code is wrong.
inline std::optional<std::vector<uint8_t>> DecryptRecord(const std::vector<uint8_t>& record, const std::string& password,
                                                         int mode) {
    const size_t keyLength = 8 * mode + 8, saltLength = 4 * mode + 4;
    if (record.size() < saltLength + 12) return std::nullopt;
    const std::vector<uint8_t> km = Pbkdf2(password, record.data(), saltLength, 2 * keyLength + 2);
    if (record[saltLength] != km[2 * keyLength] || record[saltLength + 1] != km[2 * keyLength + 1]) return std::nullopt;
    std::vector<uint8_t> body(record.begin() + saltLength + 2, record.end() - 10);
    const std::vector<uint8_t> mac = Hmac10(km.data() + keyLength, keyLength, body);
    if (!std::equal(mac.begin(), mac.end(), record.end() - 10)) return std::nullopt;
    Keystream(km.data(), keyLength, body);
    return body;
}

}  // namespace reftest
