#pragma once
// A ring of ciphertext blocks read from a record's source, which a helper thread takes, in order,
// into the record's authentication code. Once a block has been authenticated the owner gets it,
// runs the keystream from it into a buffer of its own and hands the plaintext on. The code (the
// most costly step) then runs on one core while decrypting and writing run on the other.
//
// Reading goes to whichever side would otherwise wait: the owner reads when the block it wants is
// not authenticated yet, the helper when it has no block to authenticate. So neither core idles
// while the other has reading to do, whatever the speeds of the code, the keystream and the writes.
// One side reads at a time, so the source sees one sequential reader. The helper touches the
// authentication code from Start until Drain or destruction; the keystream is the owner's.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "transfer/WorkerHost.h"

namespace qv {

class TEncryption;
class TStream;

class TMacBeside {
public:
    // Reads `length` bytes of ciphertext from `source`, from its position on.
    TMacBeside(TEncryption& engine, TStream& source, int64_t length);
    // Stops the helper where it is (the code is then incomplete; nothing may finish it).
    ~TMacBeside();
    TMacBeside(const TMacBeside&) = delete;
    TMacBeside& operator=(const TMacBeside&) = delete;

    static constexpr size_t kSlotSize = 256 * 1024;

    // Makes the ring and starts the helper; false (nothing started) when neither can be had.
    bool Start();

    // Owner. The next block, authenticated (the owner's until Return); empty once the data, or
    // the source, has ended.
    std::span<uint8_t> Take();
    // The block Take gave goes back to the ring.
    void Return();
    // Waits until every block read is in the code and ends the helper: the code and the source
    // are the owner's again.
    void Drain();
    // After Drain: the bytes read, and whether the source failed (threw) on the way.
    int64_t ReadBytes() const { return FRead; }
    bool SourceFailed() const { return FFailed; }

private:
    void Helper();
    void Stop();
    // Under FLock (`lock`): whether a block may be read now, and reading it (FLock is let go
    // while the source reads).
    bool CanRead() const;
    void ReadBlock(std::unique_lock<std::mutex>& lock);

    static constexpr int kSlots = 16;
    // A side that sleeps is woken once this many blocks wait for it (or all there will be), not at
    // every block: on a busy machine each wake-up may wait for a core, so fewer of them cost less.
    static constexpr uint64_t kBatch = 4;
    TEncryption& FEngine;
    TStream& FSource;
    int64_t FLength;
    std::unique_ptr<uint8_t[]> FRing;
    bool FTakenOut = false;  // owner only: a taken block is not yet returned

    // Counts of blocks since the start, never wrapped: a block's slot is its count modulo kSlots.
    std::mutex FLock;
    std::condition_variable FOwnerWake;
    std::condition_variable FHelperWake;
    size_t FLen[kSlots] = {};
    uint64_t FPosted = 0;    // blocks read
    uint64_t FHashed = 0;    // blocks the helper has put into the code
    uint64_t FTaken = 0;     // blocks given to the owner
    uint64_t FReturned = 0;  // blocks the owner gave back
    int64_t FRead = 0;       // bytes read
    bool FReading = false;   // one side reads the source
    bool FEnded = false;     // the source gave less than asked for, or failed
    bool FFailed = false;
    bool FOwnerWaits = false;
    uint64_t FOwnerWants = 0;  // the owner sleeps until FHashed reaches this
    bool FHelperWaits = false;
    bool FStop = false;
    TWorkerHostLease FHost;  // the helper's thread, from Start until it has ended
};

}  // namespace qv
