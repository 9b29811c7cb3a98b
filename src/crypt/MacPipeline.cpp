#include "crypt/MacPipeline.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace qv {
namespace {

// Big enough that a hand-over costs little, small enough to stay in the second-level cache.
constexpr uint32_t kSlice = 64 * 1024;

}  // namespace

void TMacPipeline::TCounter::Store(uint32_t value) {
    FValue.store(value, std::memory_order_seq_cst);
    // Seen no sleeper: any that comes now finds the new value before it sleeps.
    if (FSleepers.load(std::memory_order_seq_cst) == 0) return;
    { std::lock_guard lock(FLock); }
    FChanged.notify_all();
}

template <typename Pred>
uint32_t TMacPipeline::TCounter::Wait(Pred pred) {
    uint32_t value = FValue.load(std::memory_order_acquire);
    if (pred(value)) return value;
    std::unique_lock lock(FLock);
    FSleepers.fetch_add(1, std::memory_order_seq_cst);
    FChanged.wait(lock, [&] {
        value = FValue.load(std::memory_order_seq_cst);
        return pred(value);
    });
    FSleepers.fetch_sub(1, std::memory_order_relaxed);
    return value;
}

uint32_t TMacPipeline::TCounter::WaitChange(uint32_t seen) {
    return Wait([seen](uint32_t v) { return v != seen; });
}

uint32_t TMacPipeline::TCounter::WaitAtLeast(uint32_t atLeast) {
    return Wait([atLeast](uint32_t v) { return v >= atLeast; });
}

TMacPipeline::~TMacPipeline() {
    if (!FThread.joinable()) return;
    FStop.store(true, std::memory_order_relaxed);
    FJob.Add(1);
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
        seen = FJob.WaitChange(seen);
        if (FStop.load(std::memory_order_relaxed)) return;
        // Copy the job: once the last slice is reported the caller may post the next one.
        uint8_t* const data = FData;
        const uint32_t length = FLength;
        const bool follow = FFollow;
        TFCryptContext& ctx = *FCtx;
        for (uint32_t done = 0; done < length;) {
            uint32_t end = std::min(length, done + kSlice);
            // Reading: only ciphertext already authenticated may be turned into plain data.
            if (follow) end = std::min(end, FHashed.WaitAtLeast(done + 1));
            ApplyKeystream(data + done, end - done, ctx);
            done = end;
            FStreamed.Store(done);
        }
    }
}

void TMacPipeline::Post(uint8_t* data, uint32_t length, bool follow, TFCryptContext& ctx) {
    FData = data;
    FLength = length;
    FFollow = follow;
    FCtx = &ctx;
    FHashed.Store(0);
    FStreamed.Store(0);
    FJob.Add(1);
}

bool TMacPipeline::Decrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    if (length > std::numeric_limits<uint32_t>::max() || !Start()) return false;
    const uint32_t n = static_cast<uint32_t>(length);
    Post(buffer, n, true, ctx);
    for (uint32_t done = 0; done < n;) {
        const uint32_t end = std::min(n, done + kSlice);
        AuthenticateData(buffer + done, end - done, ctx);
        done = end;
        FHashed.Store(done);
    }
    FStreamed.WaitAtLeast(n);
    return true;
}

bool TMacPipeline::Encrypt(uint8_t* buffer, size_t length, TFCryptContext& ctx) {
    if (length > std::numeric_limits<uint32_t>::max() || !Start()) return false;
    const uint32_t n = static_cast<uint32_t>(length);
    Post(buffer, n, false, ctx);
    // Only ciphertext enters the code: whatever the keystream has passed, and nothing beyond.
    for (uint32_t done = 0; done < n;) {
        const uint32_t end = FStreamed.WaitAtLeast(done + 1);
        AuthenticateData(buffer + done, end - done, ctx);
        done = end;
    }
    return true;
}

}  // namespace qv
