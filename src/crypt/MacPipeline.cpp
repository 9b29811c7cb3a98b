#include "crypt/MacPipeline.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace qv {
namespace {

// Big enough that a hand-over costs little, small enough to stay in the second-level cache.
constexpr uint32_t kSlice = 64 * 1024;

}  // namespace

TMacPipeline::~TMacPipeline() {
    if (!FThread.joinable()) return;
    FStop.store(true, std::memory_order_relaxed);
    FJob.fetch_add(1, std::memory_order_release);
    FJob.notify_one();
    FThread.join();
}

bool TMacPipeline::Start() {
    if (FThread.joinable()) return true;
    if (FFailed) return false;
    try {
        FThread = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error&) {
        FFailed = true;
        return false;
    }
}

void TMacPipeline::Run() {
    uint32_t seen = 0;
    for (;;) {
        FJob.wait(seen, std::memory_order_acquire);
        seen = FJob.load(std::memory_order_acquire);
        if (FStop.load(std::memory_order_relaxed)) return;
        // Copy the job: once the last slice is reported the caller may post the next one.
        const uint8_t* const data = FData;
        const uint32_t length = FLength;
        TFCryptContext& ctx = *FCtx;
        uint32_t done = 0;
        while (done < length) {
            uint32_t ready = FReady.load(std::memory_order_acquire);
            while (ready == done) {
                FReady.wait(done, std::memory_order_acquire);
                ready = FReady.load(std::memory_order_acquire);
            }
            const uint32_t end = std::min(ready, done + kSlice);
            AuthenticateData(data + done, end - done, ctx);
            done = end;
            FHashed.store(done, std::memory_order_release);
            FHashed.notify_one();
        }
    }
}

void TMacPipeline::Post(const uint8_t* data, uint32_t length, uint32_t ready, TFCryptContext& ctx) {
    FData = data;
    FLength = length;
    FCtx = &ctx;
    FHashed.store(0, std::memory_order_relaxed);
    FReady.store(ready, std::memory_order_relaxed);
    FJob.fetch_add(1, std::memory_order_release);
    FJob.notify_one();
}

void TMacPipeline::WaitHashed(uint32_t atLeast) {
    uint32_t hashed = FHashed.load(std::memory_order_acquire);
    while (hashed < atLeast) {
        FHashed.wait(hashed, std::memory_order_acquire);
        hashed = FHashed.load(std::memory_order_acquire);
    }
}

bool TMacPipeline::Decrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    if (length > std::numeric_limits<uint32_t>::max() || !Start()) return false;
    const uint32_t n = static_cast<uint32_t>(length);
    // All ciphertext is there: the helper hashes ahead, the keystream follows behind it.
    Post(buffer, n, n, ctx);
    for (uint32_t done = 0; done < n;) {
        const uint32_t end = std::min(n, done + kSlice);
        WaitHashed(end);
        ApplyKeystream(buffer + done, end - done, ctx);
        done = end;
    }
    return true;
}

bool TMacPipeline::Encrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    if (length > std::numeric_limits<uint32_t>::max() || !Start()) return false;
    const uint32_t n = static_cast<uint32_t>(length);
    // Each slice is handed to the helper as soon as it is ciphertext.
    Post(buffer, n, 0, ctx);
    for (uint32_t done = 0; done < n;) {
        const uint32_t end = std::min(n, done + kSlice);
        ApplyKeystream(buffer + done, end - done, ctx);
        done = end;
        FReady.store(done, std::memory_order_release);
        FReady.notify_one();
    }
    WaitHashed(n);
    return true;
}

}  // namespace qv
