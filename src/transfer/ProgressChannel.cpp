#include "transfer/ProgressChannel.h"

namespace qv {

void TProgressChannel::Flush() {
    if (FDirect || !FHandler) return;
    std::unique_lock lock(FLock);
    if (!FPending || FClosed) return;
    FWorkerWake.wait(lock, [this] { return !FPending || FClosed; });
}

void TProgressChannel::Report(TFileAction action, int64_t count, bool speedLimit) {
    if (!FHandler) return;
    if (FDirect) {
        FHandler(action, count, speedLimit);
        return;
    }
    {
        std::unique_lock lock(FLock);
        FWorkerWake.wait(lock, [this] { return !FPending || FClosed; });
        if (FClosed) return;
        FAction = action;
        FCount = count;
        FSpeedLimit = speedLimit;
        FPending = true;
    }
    // Woken outside the lock, so the owner does not wake only to wait for it.
    FOwnerWake.notify_one();
}

void TProgressChannel::MarkDone() {
    // The owner's wait ends on done: the last report must have been served by then.
    Flush();
    {
        std::lock_guard lock(FLock);
        FDone.store(true, std::memory_order_release);
    }
    FOwnerWake.notify_one();
}

bool TProgressChannel::ServeFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FLock);
    if (!FOwnerWake.wait_for(lock, timeout, [this] { return FPending || FDone.load(std::memory_order_relaxed); }))
        return false;
    if (!FPending) return true;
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
                C.FPending = false;
            }
            C.FWorkerWake.notify_one();
        }
    } release{*this};
    FHandler(action, count, speedLimit);
    return true;
}

void TProgressChannel::Shutdown() {
    {
        std::lock_guard lock(FLock);
        FClosed = true;
        FPending = false;
    }
    FWorkerWake.notify_all();
}

}  // namespace qv
