#pragma once
// Synchronous hand-off of progress reports from a worker thread to its owner thread.
// The worker blocks in Report until the owner has run the handler on its own thread; the owner
// waits in ServeFor, which wakes at once for a report or for the end of the worker (no polling).
// Both sides first wait a short while without sleeping (yielding the processor), since the other
// side usually answers within a block's time; waking a sleeping thread costs far more than that on
// a virtual machine, and it would be paid twice per block.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/Progress.h"

namespace qv {

class TProgressChannel {
public:
    // Set before the worker starts.
    void SetHandler(TProgressEvent handler) { FHandler = std::move(handler); }
    bool HasHandler() const { return static_cast<bool>(FHandler); }

    // Worker side. Without a handler, or after Shutdown, a report is dropped.
    void Report(TFileAction action, int64_t count, bool speedLimit);
    // Worker side: the body has ended; wakes the owner.
    void MarkDone();

    bool IsDone() const { return FDone.load(std::memory_order_acquire); }

    // Owner side: waits up to `timeout` for a report or the end. A waiting report is handled here,
    // on the calling thread, and the worker is released. True when a report was served or the
    // worker is done; false on timeout.
    bool ServeFor(std::chrono::milliseconds timeout);

    // Owner side, when it stops serving (destruction): releases a waiting worker for good.
    void Shutdown();

    // How long each side waits without sleeping. A worker that keeps a helper thread busy turns
    // the owner's spin off, so that the owner does not take the processor from that thread.
    static constexpr std::chrono::microseconds kOwnerSpin{1000};
    static constexpr std::chrono::microseconds kWorkerSpin{200};
    void SetOwnerSpin(bool on) { FOwnerSpin.store(on, std::memory_order_relaxed); }

private:
    mutable std::mutex FLock;
    std::condition_variable FOwnerWake;
    std::condition_variable FWorkerWake;
    TProgressEvent FHandler;
    std::atomic<bool> FPending{false};  // written under FLock, also read without it
    bool FClosed = false;
    std::atomic<bool> FDone{false};
    std::atomic<bool> FOwnerSpin{true};
    TFileAction FAction = acNone;
    int64_t FCount = 0;
    bool FSpeedLimit = false;
};

}  // namespace qv
