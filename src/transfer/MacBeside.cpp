#include "transfer/MacBeside.h"

#include <exception>

#include "crypt/AesLib.h"

namespace qv {

TMacBeside::TMacBeside(TEncryption& engine) : FEngine(engine) {}

TMacBeside::~TMacBeside() { Stop(); }

bool TMacBeside::Start() {
    if (FHost) return true;
    try {
        FRing = std::make_unique_for_overwrite<uint8_t[]>(kSlots * kSlotSize);
        FHost = TWorkerHostLease::Take();
    } catch (const std::exception&) {
        FRing.reset();
        return false;
    }
    FHost->Run([this] { Helper(); });
    return true;
}

void TMacBeside::Stop() {
    if (!FHost) return;
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FHelperWake.notify_one();
    FHost.Release();
}

void TMacBeside::Helper() {
    std::unique_lock lock(FLock);
    for (;;) {
        if (FStop) return;
        if (FHashed == FPosted) {
            FHelperWaits = true;
            FHelperWake.wait(lock);
            FHelperWaits = false;
            continue;
        }
        const uint64_t block = FHashed;
        const size_t length = FLen[block % kSlots];
        lock.unlock();
        FEngine.AuthenticateBlock(FRing.get() + (block % kSlots) * kSlotSize, length);
        lock.lock();
        FHashed = block + 1;
        if (FOwnerWaits) FOwnerWake.notify_one();
    }
}

std::span<uint8_t> TMacBeside::FreeSlot() {
    if (!FRing || FPosted - FReturned >= kSlots) return {};
    return {FRing.get() + (FPosted % kSlots) * kSlotSize, kSlotSize};
}

void TMacBeside::Post(size_t length) {
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        FLen[FPosted % kSlots] = length;
        ++FPosted;
        wake = FHelperWaits;
    }
    if (wake) FHelperWake.notify_one();
}

std::span<uint8_t> TMacBeside::TakeAuthenticated() {
    if (FTakenOut || FTaken == FPosted) return {};
    {
        std::unique_lock lock(FLock);
        while (FHashed <= FTaken) {
            FOwnerWaits = true;
            FOwnerWake.wait(lock);
            FOwnerWaits = false;
        }
    }
    const uint64_t block = FTaken++;
    FTakenOut = true;
    return {FRing.get() + (block % kSlots) * kSlotSize, FLen[block % kSlots]};
}

void TMacBeside::Return() {
    if (!FTakenOut) return;
    FTakenOut = false;
    ++FReturned;
}

void TMacBeside::Drain() {
    if (!FHost) return;
    {
        std::unique_lock lock(FLock);
        while (FHashed < FPosted) {
            FOwnerWaits = true;
            FOwnerWake.wait(lock);
            FOwnerWaits = false;
        }
    }
    Stop();
}

}  // namespace qv
