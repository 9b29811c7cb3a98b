/*
 * Keeps the closed flag atomic, so passing an open gate costs one load and only a closed one takes
 * FLock and sleeps.
 */
#include "transfer/PauseGate.h"

namespace qv {

void TPauseGate::Close() {
    std::lock_guard lock(FLock);
    FClosed.store(true, std::memory_order_release);
}

void TPauseGate::Open() {
    {
        std::lock_guard lock(FLock);
        FClosed.store(false, std::memory_order_release);
    }
    FChanged.notify_all();
}

bool TPauseGate::IsClosed() const { return FClosed.load(std::memory_order_acquire); }

bool TPauseGate::IsHolding() const {
    std::lock_guard lock(FLock);
    return FHolding;
}

void TPauseGate::Pass(const std::atomic<bool>& cancel) {
    if (!FClosed.load(std::memory_order_acquire)) return;
    std::unique_lock lock(FLock);
    if (!FClosed.load(std::memory_order_relaxed)) return;
    FHolding = true;
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return !FClosed.load(std::memory_order_relaxed) || cancel.load(); });
    FHolding = false;
}

// Set the cancel flag first. Taking FLock waits out a worker that has just seen the flag unset but
// is not yet asleep, so it cannot miss the notification.
void TPauseGate::Wake() {
    { std::lock_guard lock(FLock); }
    FChanged.notify_all();
}

}  // namespace qv
