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

uint32_t TMacPipeline::WaitFor(std::atomic<uint32_t>& counter, uint32_t atLeast) {
    uint32_t value = counter.load(std::memory_order_acquire);
    while (value < atLeast) {
        counter.wait(value, std::memory_order_acquire);
        value = counter.load(std::memory_order_acquire);
    }
    return value;
}

void TMacPipeline::Run() {
    uint32_t seen = 0;
    for (;;) {
        FJob.wait(seen, std::memory_order_acquire);
        seen = FJob.load(std::memory_order_acquire);
        if (FStop.load(std::memory_order_relaxed)) return;
        // Copy the job: once the last slice is reported the caller may post the next one.
        uint8_t* const data = FData;
        const uint32_t length = FLength;
        const bool follow = FFollow;
        TFCryptContext& ctx = *FCtx;
        for (uint32_t done = 0; done < length;) {
            uint32_t end = std::min(length, done + kSlice);
            // Reading: only ciphertext already authenticated may be turned into plain data.
            if (follow) end = std::min(end, WaitFor(FHashed, done + 1));
            ApplyKeystream(data + done, end - done, ctx);
            done = end;
            FStreamed.store(done, std::memory_order_release);
            FStreamed.notify_one();
        }
    }
}

void TMacPipeline::Post(uint8_t* data, uint32_t length, bool follow, TFCryptContext& ctx) {
    FData = data;
    FLength = length;
    FFollow = follow;
    FCtx = &ctx;
    FHashed.store(0, std::memory_order_relaxed);
    FStreamed.store(0, std::memory_order_relaxed);
    FJob.fetch_add(1, std::memory_order_release);
    FJob.notify_one();
}

bool TMacPipeline::Decrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    if (length > std::numeric_limits<uint32_t>::max() || !Start()) return false;
    const uint32_t n = static_cast<uint32_t>(length);
    Post(buffer, n, true, ctx);
    for (uint32_t done = 0; done < n;) {
        const uint32_t end = std::min(n, done + kSlice);
        AuthenticateData(buffer + done, end - done, ctx);
        done = end;
        FHashed.store(done, std::memory_order_release);
        FHashed.notify_one();
    }
    WaitFor(FStreamed, n);
    return true;
}

bool TMacPipeline::Encrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    if (length > std::numeric_limits<uint32_t>::max() || !Start()) return false;
    const uint32_t n = static_cast<uint32_t>(length);
    Post(buffer, n, false, ctx);
    // Only ciphertext enters the code: whatever the keystream has passed, and nothing beyond.
    for (uint32_t done = 0; done < n;) {
        const uint32_t end = WaitFor(FStreamed, done + 1);
        AuthenticateData(buffer + done, end - done, ctx);
        done = end;
    }
    return true;
}

}  // namespace qv
