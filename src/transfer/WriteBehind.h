#pragma once
// Writes a worker's blocks to its target on a helper thread while the worker makes the next ones,
// so that making the data (inflating, decrypting) and handing it to the file system overlap. On
// memory-backed file systems the write itself costs about as much as inflating the data.
//
// The first block is written at once on the worker's thread: a file of one block never starts a
// helper. From the second block on, blocks go through a ring of buffers (the worker's own buffer
// and seven more; deep, so that neither side waits at every block while they share the cores) to
// a pooled helper thread, in order. The first failure is kept; later blocks are
// then dropped unwritten and every call returns that failure.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/ResultCodes.h"
#include "transfer/WorkerHost.h"

namespace qv {

class TStream;

// Writes n bytes to dest: 0, medium full (0x107) or write failure (0x105), with sevError; the
// system's error number of a failure goes to `osError` (errMediumFull for a medium that took less).
TResultCode WriteToTarget(TStream& dest, const uint8_t* data, size_t n, int& osError);

class TWriteBehind {
public:
    // `dest` may be null (nothing is written, only counted by the caller). `buffer` is the
    // worker's own buffer of `blockSize` bytes; it stays the caller's. Without `behind` every
    // block is written on the caller's thread: for a worker whose source already reads ahead on
    // a thread of its own, a third busy thread would only compete with the other two for the
    // cores (on a busy machine the two-thread pipeline keeps more of its speed).
    TWriteBehind(TStream* dest, uint8_t* buffer, size_t blockSize, bool behind = true);
    // Waits for a write in progress; blocks not yet written are dropped.
    ~TWriteBehind();
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

    // The buffer to fill next (blockSize bytes); it changes with every Put once a helper runs.
    uint8_t* Buffer() const { return FSlot[FFill]; }
    // Hands the first n bytes of Buffer() over for writing. Returns the first failure so far.
    TResultCode Put(size_t n);
    // Waits until every block handed over is written; the first failure or 0.
    TResultCode Finish();
    // The system's error number of the first failure (0 when it had none); valid after Finish, or
    // after Put returned the failure.
    int OsError();

private:
    static constexpr int kSlots = 8;
    bool StartHelper();
    void Helper();
    void Close(bool drop);

    TStream* FDest;
    size_t FBlockSize;
    std::unique_ptr<uint8_t[]> FOwn;  // the buffers beyond the worker's own
    uint8_t* FSlot[kSlots] = {};
    size_t FLen[kSlots] = {};
    int FFill = 0;         // the slot the worker fills (worker only)
    int FBlocks = 0;       // blocks handed over so far (worker only)
    bool FHelper = false;  // a helper runs (worker only)
    bool FNoHelper = false;  // none wanted, or none could be started: not tried again (worker only)
    TWorkerHostLease FHost;

    std::mutex FLock;
    // A side that sleeps is woken once a batch waits for it (or the end came), not at every block:
    // on a busy machine each wake-up may wait for a core. The helper, which writes faster than the
    // worker makes blocks, sleeps often: it waits for half the ring. The worker waits for two free
    // slots only, so that a Stop is seen after two writes at most, however slow the target.
    static constexpr int kHelperBatch = kSlots / 2;
    static constexpr int kWorkerBatch = 2;
    std::condition_variable FQueuedMore;  // the helper waits here for blocks
    std::condition_variable FSlotFree;    // the worker waits here for a free slot
    bool FHelperWaits = false;
    bool FWorkerWaits = false;
    int FHead = 0;          // next slot the helper writes
    int FQueued = 0;        // slots handed over and not yet written
    bool FClosing = false;  // no more blocks will come
    bool FDrop = false;     // blocks still queued are not written
    TResultCode FError = 0;
    int FOsError = 0;
};

}  // namespace qv
