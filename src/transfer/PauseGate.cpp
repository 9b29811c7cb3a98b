#include "transfer/PauseGate.h"

namespace qv {

void TPauseGate::Close() {
    std::lock_guard lock(FLock);
    FClosed = true;
}

void TPauseGate::Open() {
    {
        std::lock_guard lock(FLock);
        FClosed = false;
    }
    FChanged.notify_all();
}

bool TPauseGate::IsClosed() const {
    std::lock_guard lock(FLock);
    return FClosed;
}

bool TPauseGate::IsHolding() const {
    std::lock_guard lock(FLock);
    return FHolding;
}

void TPauseGate::Pass(const std::atomic<bool>& cancel) {
    std::unique_lock lock(FLock);
    if (!FClosed) return;
    FHolding = true;
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return !FClosed || cancel.load(); });
    FHolding = false;
}

void TPauseGate::Wake() {
    { std::lock_guard lock(FLock); }
    FChanged.notify_all();
}

}  // namespace qv
