#pragma once
// The two primitives taken from the system's cryptography library: AES encryption of whole
// blocks (the counter mode above them is ours) and HMAC-SHA1. OpenSSL's libcrypto on Linux
// (CipherBackend_posix.cpp), Windows CNG (bcrypt, CipherBackend_win32.cpp) on Windows.
// Each object holds its library state, made once and reused for every key; key schedules are
// wiped when replaced or destroyed. Failures of the library mean it is out of memory or broken:
// they raise std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

class TAesBlocks {
public:
    TAesBlocks();
    ~TAesBlocks();
    TAesBlocks(const TAesBlocks&) = delete;
    TAesBlocks& operator=(const TAesBlocks&) = delete;

    // A key of 16, 24 or 32 bytes (AES-128, -192, -256).
    void SetKey(const uint8_t* key, size_t length);
    // Encrypts `blocks` 16-byte blocks of `in` into `out` (separate buffers), each on its own.
    void Encrypt(const uint8_t* in, uint8_t* out, size_t blocks);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

class THmacSha1 {
public:
    static constexpr size_t kDigestLength = 20;

    THmacSha1();
    ~THmacSha1();
    THmacSha1(const THmacSha1&) = delete;
    THmacSha1& operator=(const THmacSha1&) = delete;

    // Starts a new code under `key`.
    void Start(const uint8_t* key, size_t length);
    void Update(const uint8_t* data, size_t length);
    // Writes the 20-byte code; false when no code was started. A new Start is needed afterwards.
    bool Finish(uint8_t digest[kDigestLength]);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

}  // namespace qv
