#pragma once
// A stream that reads one encrypted record from a source and gives its plaintext block by block,
// so that decryption and inflation run in one pass without a scratch copy. The authentication
// code is checked by Verify, after the data has been read (Verify first reads any ciphertext
// that was not asked for, since the code covers all of it).
//
// With read-ahead, a second thread reads and decrypts the next blocks while the consumer works on
// the current one (decryption and inflation then overlap on two cores). With the code beside, the
// consumer's thread reads and decrypts and a second thread only computes the authentication code
// (see MacBeside.h): for a consumer that merely writes the plaintext, that balances the two cores
// better. A record of a block or two is read directly: there would be nothing to overlap. The
// source and the engine belong to the second thread from Open until Verify or destruction (with
// the code beside: the authentication code, and the source while that thread reads it).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/Stream.h"
#include "transfer/MacBeside.h"
#include "transfer/WorkerHost.h"

namespace qv {

class TEncryption;

// How a record is read: all on the consumer's thread, decrypted ahead on a second thread, or with
// the authentication code on a second thread.
enum class TRecordRead { rrDirect, rrDecryptAhead, rrMacBeside };

class TRecordReader final : public TStream, public TLendingSource {
public:
    // The source is positioned on the record; `recordLength` is the whole record (header, data,
    // authentication code).
    TRecordReader(TEncryption& engine, TStream& source, int64_t recordLength, bool readAhead = false);
    TRecordReader(TEncryption& engine, TStream& source, int64_t recordLength, TRecordRead how);
    ~TRecordReader() override;

    // Reads the header; false for a wrong password or a record too short to be one.
    bool Open();
    // After Open: whether a second thread reads and decrypts ahead of the consumer.
    bool ReadsAhead() const { return FReadAhead; }
    // Bytes of plaintext the record holds.
    int64_t DataLength() const { return FDataLength; }
    // Where the consumer stands in the source: the record's start, its header and the plaintext
    // delivered so far.
    int64_t SourcePosition() const { return FDataStart + FLogicalDone; }
    // Reads the rest of the ciphertext and the authentication code; true when it matches.
    bool Verify();

    size_t Read(void* buffer, size_t n) override;
    // With read-ahead: plaintext in place in the ring (the inflater reads it without a copy).
    std::span<const uint8_t> Lend(size_t most) override;
    size_t Write(const void*, size_t) override;
    int64_t Position() const override { return FLogical; }
    // Only the logical position moves: plaintext already read counts as consumed.
    void Seek(int64_t position) override { FLogical = position; }
    int64_t Size() const override { return FDataLength; }

private:
    size_t ReadDirect(uint8_t* p, size_t n);
    size_t ReadAhead(uint8_t* p, size_t n);
    std::span<const uint8_t> TakeAhead(size_t most);
    std::span<const uint8_t> TakeBeside(size_t most);
    std::span<const uint8_t> TakeNext(size_t most);
    void Producer();
    void StopProducer();
    void ReturnLent(std::unique_lock<std::mutex>& lock);
    void Delivered(size_t n);

    TEncryption& FEngine;
    TStream& FSource;
    int64_t FRecordLength;
    int64_t FDataLength = 0;
    int64_t FDataStart = 0;
    int64_t FDone = 0;         // plaintext bytes taken from the source and decrypted
    int64_t FLogicalDone = 0;  // plaintext bytes delivered to the consumer
    int64_t FLogical = 0;      // what the consumer believes the position is
    bool FOpen = false;
    bool FReadAhead;
    bool FMacBesideWanted;

    // The code beside: the ring of ciphertext blocks and the helper, and the rest of the block in
    // hand (plaintext not yet delivered).
    std::unique_ptr<TMacBeside> FBeside;
    std::unique_ptr<uint8_t[]> FPlain;  // the block in hand, decrypted
    std::span<uint8_t> FPiece;

    // Read-ahead: a ring of blocks filled by the producer thread. With the consumer, a writer and
    // the owner sharing two cores, a deep ring lets each run through its time slice instead of
    // waiting on the other at every block.
    static constexpr int kSlots = 16;
    static constexpr size_t kSlotSize = 256 * 1024;
    std::unique_ptr<uint8_t[]> FRing;
    size_t FLen[kSlots] = {};
    int FHead = 0;         // next slot the consumer takes
    size_t FHeadUsed = 0;  // bytes of it already delivered
    bool FHeadLent = false;  // all of it handed out: it stays the consumer's until its next call
    int FFilled = 0;       // slots ready for the consumer
    bool FProducerEnd = false;
    bool FProducerFailed = false;
    bool FStop = false;
    std::mutex FLock;
    // A side that sleeps is woken once a batch of slots waits for it (or the end came), not at
    // every slot: on a busy machine each wake-up may wait for a core. The producer is woken once
    // half the ring is free; the consumer once kBatch slots are filled (a Stop waits at most for
    // those, whatever the speed of the source).
    static constexpr int kBatch = 4;
    static constexpr int kProducerBatch = kSlots / 2;
    std::condition_variable FRoom;   // the producer waits here for free slots
    std::condition_variable FAhead;  // the consumer waits here for filled slots
    bool FProducerWaits = false;
    bool FConsumerWaits = false;
    TWorkerHostLease FProducer;  // a pooled thread, from Open until the producer has ended
};

}  // namespace qv
