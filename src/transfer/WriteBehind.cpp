#include "transfer/WriteBehind.h"

#include <exception>

#include "core/Stream.h"
#include "core/SystemError.h"

namespace qv {

TResultCode WriteToTarget(TStream& dest, const uint8_t* data, size_t n, int& osError) {
    if (n == 0) return 0;
    try {
        if (dest.Write(data, n) < n) {
            osError = errMediumFull;
            return sevError + rcLowDiskSpace;
        }
    } catch (const EStreamError& e) {
        osError = e.OsError();
        return sevError + rcWriteFailed;
    }
    return 0;
}

TWriteBehind::TWriteBehind(TStream* dest, uint8_t* buffer, size_t blockSize, bool behind)
    : FDest(dest), FBlockSize(blockSize), FNoHelper(!behind) {
    FSlot[0] = buffer;
}

TWriteBehind::~TWriteBehind() { Close(true); }

bool TWriteBehind::StartHelper() {
    try {
        FOwn = std::make_unique_for_overwrite<uint8_t[]>(FBlockSize * (kSlots - 1));
        FHost = TWorkerHostLease::Take();
    } catch (const std::exception&) {
        FOwn.reset();
        FNoHelper = true;
        return false;  // no memory or no thread: the worker goes on writing itself
    }
    for (int i = 1; i < kSlots; ++i) FSlot[i] = FOwn.get() + FBlockSize * static_cast<size_t>(i - 1);
    FHost->Run([this] { Helper(); });
    FHelper = true;
    return true;
}

TResultCode TWriteBehind::Put(size_t n) {
    if (FDest == nullptr || n == 0) return FError;
    if (!FHelper && (FBlocks++ == 0 || FNoHelper || !StartHelper())) {
        if (FError == 0) FError = WriteToTarget(*FDest, FSlot[0], n, FOsError);
        return FError;
    }
    std::unique_lock lock(FLock);
    FLen[FFill] = n;
    ++FQueued;
    FFill = (FFill + 1) % kSlots;
    // Woken outside the lock, so the helper does not wake only to wait for it.
    if (FHelperWaits && FQueued >= kHelperBatch) {
        lock.unlock();
        FQueuedMore.notify_one();
        lock.lock();
    }
    // The next slot to fill is free once fewer than all slots wait for the helper.
    if (FQueued == kSlots) {
        FWorkerWaits = true;
        FSlotFree.wait(lock, [this] { return FQueued <= kSlots - kWorkerBatch; });
        FWorkerWaits = false;
    }
    return FError;
}

void TWriteBehind::Helper() {
    std::unique_lock lock(FLock);
    for (;;) {
        if (FQueued == 0 && !FClosing) {
            FHelperWaits = true;
            FQueuedMore.wait(lock, [this] { return FQueued >= kHelperBatch || FClosing; });
            FHelperWaits = false;
        }
        if (FQueued == 0) return;
        const int slot = FHead;
        const bool write = FError == 0 && !FDrop;
        lock.unlock();
        TResultCode code = 0;
        int osError = 0;
        if (write) {
            try {
                code = WriteToTarget(*FDest, FSlot[slot], FLen[slot], osError);
            } catch (...) {
                code = sevError + rcWriteFailed;
            }
        }
        lock.lock();
        if (code != 0 && FError == 0) {
            FError = code;
            FOsError = osError;
        }
        FHead = (FHead + 1) % kSlots;
        --FQueued;
        if (FWorkerWaits && FQueued <= kSlots - kWorkerBatch) {
            // The worker waits on FLock's condition: woken outside the lock, it takes it at once.
            // Close waits for this thread to return, so the condition outlives the call.
            lock.unlock();
            FSlotFree.notify_one();
            lock.lock();
        }
    }
}

void TWriteBehind::Close(bool drop) {
    if (!FHelper) return;
    {
        std::lock_guard lock(FLock);
        FClosing = true;
        FDrop = FDrop || drop;
    }
    FQueuedMore.notify_one();
    FHost.Release();  // the helper has written (or dropped) every block and returned
    FHelper = false;
}

TResultCode TWriteBehind::Finish() {
    Close(false);
    std::lock_guard lock(FLock);
    return FError;
}

int TWriteBehind::OsError() {
    std::lock_guard lock(FLock);
    return FOsError;
}

}  // namespace qv
