#include "transfer/ProgressChannel.h"

#include "transfer/SpinWait.h"

namespace qv {

void TProgressChannel::Report(TFileAction action, int64_t count, bool speedLimit) {
    if (!FHandler) return;
    {
        std::lock_guard lock(FLock);
        if (FClosed) return;
        FAction = action;
        FCount = count;
        FSpeedLimit = speedLimit;
        FPending.store(true, std::memory_order_release);
    }
    FOwnerWake.notify_all();
    if (SpinFor(kWorkerSpin, [this] { return !FPending.load(std::memory_order_acquire); })) {
        // The owner has run the handler; take the lock once so its writes are ordered before ours.
        std::lock_guard lock(FLock);
        return;
    }
    std::unique_lock lock(FLock);
    FWorkerWake.wait(lock, [this] { return !FPending.load() || FClosed; });
}

void TProgressChannel::MarkDone() {
    {
        std::lock_guard lock(FLock);
        FDone.store(true, std::memory_order_release);
    }
    FOwnerWake.notify_all();
}

bool TProgressChannel::ServeFor(std::chrono::milliseconds timeout) {
    const auto ready = [this] { return FPending.load(std::memory_order_acquire) || FDone.load(std::memory_order_acquire); };
    if (FOwnerSpin.load(std::memory_order_relaxed))
        SpinFor(std::min<std::chrono::microseconds>(kOwnerSpin, timeout), ready);
    std::unique_lock lock(FLock);
    if (!FOwnerWake.wait_for(lock, timeout, ready)) return false;
    if (!FPending.load()) return true;
    const TFileAction action = FAction;
    const int64_t count = FCount;
    const bool speedLimit = FSpeedLimit;
    lock.unlock();
    // The worker is released even when the handler throws.
    struct TRelease {
        TProgressChannel& C;
        ~TRelease() {
            {
                std::lock_guard l(C.FLock);
                C.FPending.store(false, std::memory_order_release);
            }
            C.FWorkerWake.notify_all();
        }
    } release{*this};
    FHandler(action, count, speedLimit);
    return true;
}

void TProgressChannel::Shutdown() {
    {
        std::lock_guard lock(FLock);
        FClosed = true;
        FPending.store(false, std::memory_order_release);
    }
    FWorkerWake.notify_all();
}

}  // namespace qv
