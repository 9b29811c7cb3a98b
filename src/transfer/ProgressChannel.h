#pragma once
// Synchronous hand-off of progress reports from a worker thread to its owner thread.
// The worker blocks in Report until the owner has run the handler on its own thread; the owner
// waits in ServeFor, which wakes at once for a report or for the end of the worker (no polling).
// Both sides block (no spinning, no yielding): on a busy machine the side that waits must not keep
// the processor from the side it waits for. A body that the owner runs itself (RunHere) reports
// straight to the handler.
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
    // Set before the body runs: the body runs on the owner's thread, so reports need no hand-off.
    void SetDirect(bool on) { FDirect = on; }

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

private:
    std::mutex FLock;
    std::condition_variable FOwnerWake;
    std::condition_variable FWorkerWake;
    TProgressEvent FHandler;
    bool FDirect = false;
    bool FPending = false;  // under FLock
    bool FClosed = false;   // under FLock
    std::atomic<bool> FDone{false};
    TFileAction FAction = acNone;
    int64_t FCount = 0;
    bool FSpeedLimit = false;
};

}  // namespace qv
