#pragma once
// Runs the authentication code of a large block on a second thread while the calling thread
// applies the keystream, slice by slice, so that the two costs overlap instead of adding up.
// The order the format needs holds per slice: code before keystream when reading, after when writing.
// One pipeline serves one engine, used from one thread at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "crypt/CryptContext.h"

namespace qv {

class TMacPipeline {
public:
    // Blocks shorter than this are not worth the hand-over.
    static constexpr size_t kMinLength = 128 * 1024;

    TMacPipeline() = default;
    ~TMacPipeline();
    TMacPipeline(const TMacPipeline&) = delete;
    TMacPipeline& operator=(const TMacPipeline&) = delete;

    // Same results as EncryptData / DecryptData. Return false, having done nothing, when no second
    // thread is available; the caller then does the work itself.
    bool Encrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx);
    bool Decrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx);

private:
    bool Start();
    void Post(const uint8_t* data, uint32_t length, uint32_t ready, TFCryptContext& ctx);
    void WaitHashed(uint32_t atLeast);
    void Run();

    std::thread FThread;
    bool FFailed = false;
    // The job, written before FJob is raised and read by the helper only after it sees the raise.
    const uint8_t* FData = nullptr;
    uint32_t FLength = 0;
    TFCryptContext* FCtx = nullptr;
    std::atomic<uint32_t> FJob{0};     // raised once per job; the helper sleeps on it
    std::atomic<bool> FStop{false};
    std::atomic<uint32_t> FReady{0};   // bytes the helper may hash
    std::atomic<uint32_t> FHashed{0};  // bytes the helper has hashed
};

}  // namespace qv
