/*
 * Moves ciphertext blocks through the ring by four counts that only grow, in the order FReturned
 * <= FTaken <= FHashed <= FPosted. Both threads read through the same ReadBlock whenever CanRead
 * allows it, and FLock is let go during the slow reading and hashing. The owner calls Start, then
 * Take and Return in turn, and Drain before it uses the source or the code itself.
 */
#include "transfer/MacBeside.h"

#include <algorithm>
#include <exception>

#include "core/Stream.h"
#include "crypt/AesLib.h"

namespace qv {

TMacBeside::TMacBeside(TEncryption& engine, TStream& source, int64_t length)
    : FEngine(engine), FSource(source), FLength(length) {}

TMacBeside::~TMacBeside() { Stop(); }

bool TMacBeside::Start() {
    if (FHost) return true;
    try {
        FRing = std::make_unique_for_overwrite<uint8_t[]>(kSlots * kSlotSize);
        FHost = TWorkerHostLease::Take();
    } catch (const std::exception&) {
        // Without a ring, Take returns empty at once.
        FRing.reset();
        return false;
    }
    FHost->Run([this] { Helper(); });
    return true;
}

void TMacBeside::Stop() {
    if (!FHost) return;
    {
        // Under the lock, so the helper cannot miss the stop between its check and its wait.
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FHelperWake.notify_one();
    FHost.Release();
}

bool TMacBeside::CanRead() const {
    // With 19 blocks read and 3 returned all 16 slots are in use, so reading waits for a Return.
    return !FReading && !FEnded && FRead < FLength && FPosted - FReturned < kSlots;
}

void TMacBeside::ReadBlock(std::unique_lock<std::mutex>& lock) {
    // Keeps the other side from reading, so FPosted, FRead and the slot stay put while the lock is
    // off.
    FReading = true;
    const uint64_t block = FPosted;
    const size_t want = static_cast<size_t>(std::min<int64_t>(FLength - FRead, static_cast<int64_t>(kSlotSize)));
    lock.unlock();
    size_t got = 0;
    bool failed = false;
    try {
        got = ReadFully(FSource, FRing.get() + (block % kSlots) * kSlotSize, want);
    } catch (const std::exception&) {
        failed = true;
    }
    lock.lock();
    FReading = false;
    if (got > 0) {
        FLen[block % kSlots] = got;
        FPosted = block + 1;
        FRead += static_cast<int64_t>(got);
    }
    // A throw leaves got at 0, below want, so it ends the reading too.
    if (got < want) FEnded = true;
    FFailed = FFailed || failed;
    // The other side may wait for this block, or for the end, or for its turn to read.
    if (FOwnerWaits) FOwnerWake.notify_one();
    if (FHelperWaits) FHelperWake.notify_one();
}

void TMacBeside::Helper() {
    std::unique_lock lock(FLock);
    for (;;) {
        if (FStop) return;
        if (FHashed < FPosted) {
            const uint64_t block = FHashed;
            const size_t length = FLen[block % kSlots];
            lock.unlock();
            // Needs no lock: the slot is not read into again before the owner has returned it.
            FEngine.AuthenticateBlock(FRing.get() + (block % kSlots) * kSlotSize, length);
            lock.lock();
            FHashed = block + 1;
            if (FOwnerWaits && FHashed >= FOwnerWants) {
                // Woken outside the lock, so the owner does not wake only to wait for it.
                lock.unlock();
                FOwnerWake.notify_one();
                lock.lock();
            }
        } else if (CanRead()) {
            ReadBlock(lock);
        } else {
            FHelperWaits = true;
            FHelperWake.wait(lock);
            FHelperWaits = false;
        }
    }
}

std::span<uint8_t> TMacBeside::Take() {
    if (FTakenOut || !FRing) return {};
    std::unique_lock lock(FLock);
    for (;;) {
        if (FHashed > FTaken) break;
        if (CanRead()) {
            ReadBlock(lock);
            continue;
        }
        // Nothing more will come: every block read has been taken, nobody reads and nobody may.
        if (FTaken == FPosted && !FReading) return {};
        // Capped by FPosted, as more blocks may never come: with 5 taken and 7 read the owner
        // sleeps until 7 are hashed, not 9.
        FOwnerWants = std::min(FPosted, FTaken + kBatch);
        FOwnerWaits = true;
        FOwnerWake.wait(lock);
        FOwnerWaits = false;
    }
    const uint64_t block = FTaken++;
    FTakenOut = true;
    return {FRing.get() + (block % kSlots) * kSlotSize, FLen[block % kSlots]};
}

void TMacBeside::Return() {
    if (!FTakenOut) return;
    FTakenOut = false;
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        // With 20 blocks read and 8 returned 4 slots are free, enough to wake a sleeping helper.
        ++FReturned;
        // It may read into the slots now free.
        wake = FHelperWaits && kSlots - (FPosted - FReturned) >= kBatch;
    }
    if (wake) FHelperWake.notify_one();
}

void TMacBeside::Drain() {
    if (!FHost) return;
    {
        std::unique_lock lock(FLock);
        // No more reading: the rest of the record is the owner's to read.
        FEnded = true;
        // FEnded does not stop a read in progress, whose block must still be hashed.
        while (FReading || FHashed < FPosted) {
            FOwnerWants = FPosted;
            FOwnerWaits = true;
            FOwnerWake.wait(lock);
            FOwnerWaits = false;
        }
    }
    // Comes last because the helper checks FStop before it looks for blocks to hash.
    Stop();
}

}  // namespace qv
