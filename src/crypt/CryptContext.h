#pragma once
// Cipher and key-derivation primitives of the encrypted record: PBKDF2-HMAC-SHA1 key derivation,
// AES in counter mode with a little-endian 64-bit counter starting at 1, and HMAC-SHA1 over the
// ciphertext cut to 10 bytes.
#include <cstddef>
#include <cstdint>

#include "crypt/CipherBackend.h"
#include "crypt/Pbkdf2.h"

namespace qv {

inline constexpr int kPwdVerLength = 2;
inline constexpr int kMacLength = 10;
inline constexpr int kKeyIterations = 1000;
inline constexpr int kMaxKeyMaterial = 66;
inline constexpr int kMaxSaltLength = 16;

// InitCryptContext results.
inline constexpr int kPasswordTooLong = -100;
inline constexpr int kBadKeyMode = -101;

// Per key mode m (1 = AES-128, 2 = AES-192, 3 = AES-256).
constexpr int KeyLength(int mode) { return 8 * mode + 8; }
constexpr int SaltLength(int mode) { return 4 * mode + 4; }
constexpr int KeyMaterialLength(int mode) { return 2 * KeyLength(mode) + 2; }

// State of one record's cipher and authentication code. Holds its library contexts, made once
// and reused for every record; not copyable. Key material is wiped when it is destroyed.
class TFCryptContext {
public:
    TFCryptContext();
    ~TFCryptContext();
    TFCryptContext(const TFCryptContext&) = delete;
    TFCryptContext& operator=(const TFCryptContext&) = delete;

private:
    friend int InitCryptContextFromKeys(int, uint32_t, const uint8_t*, uint8_t*, TFCryptContext&);
    friend void EncryptData(uint8_t*, size_t, TFCryptContext&);
    friend void DecryptData(uint8_t*, size_t, TFCryptContext&);
    friend void AuthenticateData(const uint8_t*, size_t, TFCryptContext&);
    friend int FinishMac(uint8_t*, TFCryptContext&);
    friend void ApplyKeystream(const uint8_t*, uint8_t*, size_t, TFCryptContext&);

    uint8_t FCounter[16] = {};    // bytes 0-7 little-endian counter, 8-15 zero
    uint8_t FKeystream[16] = {};  // AES output for the current counter
    uint32_t FPosition = 16;      // next unused keystream byte; 16 = used up
    uint32_t FPwdLength = 0;
    int32_t FMode = 0;
    bool FMacLive = false;        // set up and not yet finished
    TAesBlocks FCipher;           // AES key schedule of the derived AES key
    THmacSha1 FMac;               // HMAC-SHA1 keyed with the derived HMAC key
};

// Derives the keys for `mode` from the password and salt (SaltLength(mode) bytes); writes the
// 2-byte verification value. Returns 0, kPasswordTooLong (> 128 bytes) or kBadKeyMode; on failure
// neither the context nor `pwdVer` is touched.
int InitCryptContext(int mode, const uint8_t* password, uint32_t passwordLength, const uint8_t* salt,
                     uint8_t* pwdVer, TFCryptContext& ctx);
// The same from the pad states of a password prepared once with PreparePasswordPads.
int InitCryptContext(int mode, const TPasswordPads& pads, uint32_t passwordLength, const uint8_t* salt,
                     uint8_t* pwdVer, TFCryptContext& ctx);

// The two halves of InitCryptContext, for keys derived ahead of their use (see KeyCache.h):
// the key material (KeyMaterialLength(mode) bytes) of a password and salt, and the set-up of a
// context from it. The set-up has InitCryptContext's results and leaves `material` as it was.
void DeriveKeyMaterial(int mode, const TPasswordPads& pads, const uint8_t* salt, uint8_t* material);
int InitCryptContextFromKeys(int mode, uint32_t passwordLength, const uint8_t* material, uint8_t* pwdVer,
                             TFCryptContext& ctx);

// Encrypts in place, then adds the ciphertext to the authentication code.
void EncryptData(uint8_t* buffer, size_t length, TFCryptContext& ctx);
// Adds the ciphertext to the authentication code, then decrypts it in place.
void DecryptData(uint8_t* buffer, size_t length, TFCryptContext& ctx);
// Adds ciphertext to the authentication code without decrypting it (verification only).
void AuthenticateData(const uint8_t* buffer, size_t length, TFCryptContext& ctx);
// The keystream alone: XORs the next `length` keystream bytes into the buffer.
void ApplyKeystream(uint8_t* buffer, size_t length, TFCryptContext& ctx);
// The same from `in` to `out` (the same length; `out` may be `in`).
void ApplyKeystream(const uint8_t* in, uint8_t* out, size_t length, TFCryptContext& ctx);
// Writes the first 10 bytes of the authentication code; returns 10. The context needs a new
// InitCryptContext afterwards: on a context that is not set up (or already finished) it writes
// zeros and returns 0, so that no code can be taken for a match.
int FinishMac(uint8_t* mac, TFCryptContext& ctx);

}  // namespace qv
