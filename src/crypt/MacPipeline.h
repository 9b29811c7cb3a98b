#pragma once
// Runs the keystream of a large block on a second thread while the calling thread computes the
// authentication code, slice by slice, so that the two costs overlap instead of adding up. The
// code, the slower of the two, stays on the calling thread and never waits for the keystream
// except at the end of the block. The order the format needs holds per slice: code before
// keystream when reading, after it when writing. One pipeline serves one engine, used from one
// thread at a time.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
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
    // A count that one thread raises and another waits for. The raising side takes the lock only
    // when the other side sleeps, and the waiting side blocks at once: it neither spins nor yields
    // (std::atomic::wait yields a few times first, which on a busy machine costs whole time slices).
    class TCounter {
    public:
        uint32_t Load() const { return FValue.load(std::memory_order_acquire); }
        void Store(uint32_t value);
        void Add(uint32_t n) { Store(FValue.load(std::memory_order_relaxed) + n); }
        // Waits until the count differs from `seen` (or reaches `atLeast`); returns the count.
        uint32_t WaitChange(uint32_t seen);
        uint32_t WaitAtLeast(uint32_t atLeast);

    private:
        template <typename Pred>
        uint32_t Wait(Pred pred);
        std::atomic<uint32_t> FValue{0};
        std::atomic<int> FSleepers{0};
        std::mutex FLock;
        std::condition_variable FChanged;
    };

    bool Start();
    void Post(uint8_t* data, uint32_t length, bool follow, TFCryptContext& ctx);
    void Run();

    std::thread FThread;
    bool FFailed = false;
    // The job, written before FJob is raised and read by the helper only after it sees the raise.
    uint8_t* FData = nullptr;
    uint32_t FLength = 0;
    bool FFollow = false;  // reading: the keystream follows the code; writing: it leads
    TFCryptContext* FCtx = nullptr;
    TCounter FJob;       // raised once per job; the helper sleeps on it
    std::atomic<bool> FStop{false};
    TCounter FHashed;    // bytes the calling thread has authenticated
    TCounter FStreamed;  // bytes the helper has run the keystream over
};

}  // namespace qv
