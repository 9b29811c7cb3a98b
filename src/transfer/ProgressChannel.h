#pragma once
// Hand-off of progress reports from a worker thread to its owner thread, one report deep.
// The worker posts a report and goes on with its next block while the owner runs the handler on
// its own thread; before it posts the next one (and before it ends) the worker waits until the
// previous one has been handled (Flush). So the owner sees every report, in order, and the worker
// is never more than one block ahead of the handler (which keeps a handler that sleeps for a speed
// limit in charge). The owner waits in ServeFor, which wakes at once for a report or for the end of
// the worker (no polling). Both sides block (no spinning, no yielding): on a busy machine the side
// that waits must not keep the processor from the side it waits for. A body that the owner runs
// itself (RunHere) reports straight to the handler.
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

    // Worker side: waits until the report posted last has been handled (at once when there is
    // none, in direct mode, or after Shutdown).
    void Flush();
    // Worker side: Flush, then posts the report and returns without waiting for the handler (direct
    // mode: runs the handler). Without a handler, or after Shutdown, the report is dropped.
    void Report(TFileAction action, int64_t count, bool speedLimit);
    // Worker side: the body has ended; flushes the last report, then wakes the owner.
    void MarkDone();

    bool IsDone() const { return FDone.load(std::memory_order_acquire); }

    // Owner side: waits up to `timeout` for a report or the end. A waiting report is handled here,
    // on the calling thread, and the worker may post the next. True when a report was served or the
    // worker is done; false on timeout.
    bool ServeFor(std::chrono::milliseconds timeout);

    // Owner side, when it stops serving (destruction): drops a waiting report and releases the
    // worker for good.
    void Shutdown();

private:
    std::mutex FLock;
    std::condition_variable FOwnerWake;
    std::condition_variable FWorkerWake;
    TProgressEvent FHandler;
    bool FDirect = false;
    bool FPending = false;  // under FLock: posted and not yet handled to its end
    bool FClosed = false;   // under FLock
    std::atomic<bool> FDone{false};
    TFileAction FAction = acNone;
    int64_t FCount = 0;
    bool FSpeedLimit = false;
};

}  // namespace qv
