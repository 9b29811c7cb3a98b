#pragma once
// PBKDF2 with HMAC-SHA1. The HMAC pad states of a password do not depend on the salt, so they are
// prepared once per password; every iteration then costs two SHA-1 compressions.
#include <cstddef>
#include <cstdint>

namespace qv {

// SHA-1 chaining values after absorbing the key XOR ipad and key XOR opad blocks.
struct TPasswordPads {
    uint32_t Inner[5];
    uint32_t Outer[5];
};

// Keys longer than 64 bytes are hashed first, shorter ones zero-padded (RFC 2104).
void PreparePasswordPads(const uint8_t* password, size_t passwordLength, TPasswordPads& pads);
void ClearPasswordPads(TPasswordPads& pads);

// PBKDF2-HMAC-SHA1 (RFC 2898) into `out` of `outLength` bytes.
void DeriveKey(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
               uint32_t iterations, uint8_t* out, size_t outLength);
void DeriveKey(const TPasswordPads& pads, const uint8_t* salt, size_t saltLength, uint32_t iterations,
               uint8_t* out, size_t outLength);

}  // namespace qv
