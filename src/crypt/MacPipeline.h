#pragma once
// Runs the keystream of a large block on a second thread while the calling thread computes the
// authentication code, slice by slice, so that the two costs overlap instead of adding up. The
// code, the slower of the two, stays on the calling thread and never waits for the keystream
// except at the end of the block. The order the format needs holds per slice: code before
// keystream when reading, after it when writing. One pipeline serves one engine, used from one
// thread at a time.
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
    void Post(uint8_t* data, uint32_t length, bool follow, TFCryptContext& ctx);
    static uint32_t WaitFor(std::atomic<uint32_t>& counter, uint32_t atLeast);
    void Run();

    std::thread FThread;
    bool FFailed = false;
    // The job, written before FJob is raised and read by the helper only after it sees the raise.
    uint8_t* FData = nullptr;
    uint32_t FLength = 0;
    bool FFollow = false;  // reading: the keystream follows the code; writing: it leads
    TFCryptContext* FCtx = nullptr;
    std::atomic<uint32_t> FJob{0};       // raised once per job; the helper sleeps on it
    std::atomic<bool> FStop{false};
    std::atomic<uint32_t> FHashed{0};    // bytes the calling thread has authenticated
    std::atomic<uint32_t> FStreamed{0};  // bytes the helper has run the keystream over
};

}  // namespace qv
