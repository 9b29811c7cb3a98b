#pragma once
// A ring of ciphertext blocks that the owner fills by reading and a helper thread takes, in order,
// into the record's authentication code. Once a block has been authenticated the owner gets it
// back, runs the keystream over it in place and hands the plaintext on. The code (the most costly
// step) then runs on one core while reading, decrypting and writing run on the other.
//
// Only the owner touches the source, the keystream and the ring's order; the helper touches only
// the authentication code, from Start until Drain or destruction.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "transfer/WorkerHost.h"

namespace qv {

class TEncryption;

class TMacBeside {
public:
    explicit TMacBeside(TEncryption& engine);
    // Stops the helper where it is (the code is then incomplete; nothing may finish it).
    ~TMacBeside();
    TMacBeside(const TMacBeside&) = delete;
    TMacBeside& operator=(const TMacBeside&) = delete;

    // Makes the ring and starts the helper; false (nothing started) when neither can be had.
    bool Start();
    static constexpr size_t kSlotSize = 256 * 1024;

    // Owner. The next free block to read into (kSlotSize bytes), or empty when every block is
    // still in use.
    std::span<uint8_t> FreeSlot();
    // Hands the first `length` bytes of the block FreeSlot gave to the helper.
    void Post(size_t length);
    // Waits until the oldest block posted and not yet taken is authenticated and gives it (the
    // owner's until Return); empty when no block is posted.
    std::span<uint8_t> TakeAuthenticated();
    // The block TakeAuthenticated gave goes back to the ring.
    void Return();
    // Waits until every posted block is in the code and ends the helper: the code is the
    // owner's again.
    void Drain();

private:
    void Helper();
    void Stop();

    static constexpr int kSlots = 16;
    TEncryption& FEngine;
    std::unique_ptr<uint8_t[]> FRing;
    size_t FLen[kSlots] = {};
    // Counts of blocks since the start, never wrapped: a block's slot is its count modulo kSlots.
    uint64_t FTaken = 0;     // owner only: blocks given by TakeAuthenticated
    uint64_t FReturned = 0;  // owner only
    bool FTakenOut = false;  // owner only: a taken block is not yet returned

    std::mutex FLock;
    std::condition_variable FOwnerWake;
    std::condition_variable FHelperWake;
    uint64_t FPosted = 0;  // blocks handed to the helper
    uint64_t FHashed = 0;  // blocks the helper has put into the code
    bool FOwnerWaits = false;
    bool FHelperWaits = false;
    bool FStop = false;
    TWorkerHostLease FHost;  // the helper's thread, from Start until it has ended
};

}  // namespace qv
