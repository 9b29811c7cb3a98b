#include "transfer/RecordReader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "crypt/AesLib.h"

namespace qv {

TRecordReader::TRecordReader(TEncryption& engine, TStream& source, int64_t recordLength, bool readAhead)
    : TRecordReader(engine, source, recordLength, readAhead ? TRecordRead::rrDecryptAhead : TRecordRead::rrDirect) {}

TRecordReader::TRecordReader(TEncryption& engine, TStream& source, int64_t recordLength, TRecordRead how)
    : FEngine(engine),
      FSource(source),
      FRecordLength(recordLength),
      FReadAhead(how == TRecordRead::rrDecryptAhead),
      FMacBesideWanted(how == TRecordRead::rrMacBeside) {}

TRecordReader::~TRecordReader() {
    StopProducer();
    FBeside.reset();
}

bool TRecordReader::Open() {
    const int64_t overhead = FEngine.GetHeaderSize() + FEngine.GetTrailerSize();
    if (FRecordLength < overhead) return false;
    if (!FEngine.ReadHeader(FSource)) return false;
    FDataLength = FRecordLength - overhead;
    FDataStart = FSource.Position();
    FOpen = true;
    if (FMacBesideWanted && FDataLength > 2 * static_cast<int64_t>(TMacBeside::kSlotSize)) {
        try {
            FPlain = std::make_unique_for_overwrite<uint8_t[]>(TMacBeside::kSlotSize);
            FBeside = std::make_unique<TMacBeside>(FEngine, FSource, FDataLength);
        } catch (const std::bad_alloc&) {
            // no memory to be had: read directly, as below
        }
        if (!FBeside || !FBeside->Start()) {
            // No memory or no thread to be had: read directly, without the buffer for the block in hand.
            FBeside.reset();
            FPlain.reset();
        }
        return true;
    }
    if (FReadAhead && FDataLength > 2 * static_cast<int64_t>(kSlotSize)) {
        try {
            FRing = std::make_unique_for_overwrite<uint8_t[]>(kSlots * kSlotSize);
            FProducer = TWorkerHostLease::Take();
        } catch (const std::exception&) {
            FRing.reset();
            FReadAhead = false;  // no thread to be had: read directly
            return true;
        }
        FProducer->Run([this] { Producer(); });
    } else {
        FReadAhead = false;
    }
    return true;
}

size_t TRecordReader::ReadDirect(uint8_t* p, size_t n) {
    const int64_t left = FDataLength - FDone;
    if (left <= 0 || n == 0) return 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(n)));
    const size_t got = ReadFully(FSource, p, want);
    // The engine takes at most 32-bit lengths per call.
    for (size_t off = 0; off < got;) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(got - off, 0x40000000));
        FEngine.DecryptBlock(p + off, piece);
        off += piece;
    }
    FDone += static_cast<int64_t>(got);
    return got;
}

void TRecordReader::Producer() {
    int tail = 0;
    for (;;) {
        {
            std::unique_lock lock(FLock);
            if (!FStop && FFilled == kSlots) {
                FProducerWaits = true;
                FRoom.wait(lock, [this] { return FStop || FFilled <= kSlots - kProducerBatch; });
                FProducerWaits = false;
            }
            if (FStop) break;
        }
        size_t got = 0;
        bool failed = false;
        try {
            got = ReadDirect(FRing.get() + tail * kSlotSize, kSlotSize);
        } catch (const std::exception&) {
            failed = true;
        }
        bool wake = false;
        bool end = false;
        {
            std::lock_guard lock(FLock);
            if (failed || got == 0) {
                FProducerFailed = failed || FDone < FDataLength;
                FProducerEnd = true;
            } else {
                FLen[tail] = got;
                tail = (tail + 1) % kSlots;
                ++FFilled;
                if (FDone >= FDataLength) FProducerEnd = true;
            }
            end = FProducerEnd;
            wake = FConsumerWaits && (FFilled >= kBatch || end);
        }
        // Woken outside the lock, so the consumer does not wake only to wait for it. The owner
        // waits for this body to return before the reader goes, so the condition outlives the call.
        if (wake) FAhead.notify_one();
        if (end) break;
    }
}

// Under FLock (`lock`): a slot that was handed out whole goes back to the producer, which is woken
// (outside the lock) once half the ring is free.
void TRecordReader::ReturnLent(std::unique_lock<std::mutex>& lock) {
    if (!FHeadLent) return;
    FHeadLent = false;
    FHeadUsed = 0;
    FHead = (FHead + 1) % kSlots;
    --FFilled;
    if (FProducerWaits && FFilled <= kSlots - kProducerBatch) {
        lock.unlock();
        FRoom.notify_one();
        lock.lock();
    }
}

// The next plaintext in the ring, up to `most` bytes, in place. Its slot stays the consumer's until
// the next call; empty once the producer has ended and everything was handed out.
std::span<const uint8_t> TRecordReader::TakeAhead(size_t most) {
    std::unique_lock lock(FLock);
    ReturnLent(lock);
    if (FFilled == 0 && !FProducerEnd) {
        FConsumerWaits = true;
        FAhead.wait(lock, [this] { return FFilled >= kBatch || FProducerEnd; });
        FConsumerWaits = false;
    }
    if (FFilled == 0) return {};
    const int head = FHead;
    const size_t take = std::min(FLen[head] - FHeadUsed, most);
    const uint8_t* at = FRing.get() + head * kSlotSize + FHeadUsed;
    FHeadUsed += take;
    FHeadLent = FHeadUsed == FLen[head];
    return {at, take};
}

// The next plaintext with the code beside, up to `most` bytes: a block is decrypted, once the
// helper has authenticated it, into a buffer of this thread's own and goes straight back to the
// ring. The ring's lines are then only read on this side, so they need not travel back and forth
// between the two cores' caches, and the helper may read into the slot at once.
std::span<const uint8_t> TRecordReader::TakeBeside(size_t most) {
    if (FPiece.empty()) {
        const auto block = FBeside->Take();
        if (block.empty()) return {};
        FEngine.KeystreamBlock(block.data(), FPlain.get(), block.size());
        FBeside->Return();
        FPiece = {FPlain.get(), block.size()};
    }
    const size_t take = std::min(most, FPiece.size());
    const std::span<const uint8_t> out = FPiece.first(take);
    FPiece = FPiece.subspan(take);
    return out;
}

std::span<const uint8_t> TRecordReader::TakeNext(size_t most) {
    return FBeside ? TakeBeside(most) : TakeAhead(most);
}

size_t TRecordReader::ReadAhead(uint8_t* p, size_t n) {
    size_t delivered = 0;
    while (delivered < n) {
        const auto piece = TakeNext(n - delivered);
        if (piece.empty()) break;
        std::memcpy(p + delivered, piece.data(), piece.size());
        delivered += piece.size();
    }
    return delivered;
}

std::span<const uint8_t> TRecordReader::Lend(size_t most) {
    if (!FOpen || !(FReadAhead || FBeside) || most == 0) return {};
    const auto piece = TakeNext(most);
    Delivered(piece.size());
    return piece;
}

void TRecordReader::Delivered(size_t n) {
    FLogicalDone += static_cast<int64_t>(n);
    FLogical += static_cast<int64_t>(n);
}

size_t TRecordReader::Read(void* buffer, size_t n) {
    if (!FOpen) return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    const size_t got = FReadAhead || FBeside ? ReadAhead(p, n) : ReadDirect(p, n);
    Delivered(got);
    return got;
}

size_t TRecordReader::Write(const void*, size_t) { throw EStreamError("read-only stream", 0); }

void TRecordReader::StopProducer() {
    if (!FProducer) return;
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FRoom.notify_all();
    FProducer.Release();
}

bool TRecordReader::Verify() {
    if (!FOpen) return false;
    // The producer stops where it is, the helper once it has taken every block read so far into
    // the code; the rest of the ciphertext is read here. It only goes into the code: nobody reads
    // its plaintext.
    StopProducer();
    if (FBeside) {
        FBeside->Drain();
        FDone = FBeside->ReadBytes();
        if (FBeside->SourceFailed()) return false;
    }
    if (FProducerFailed) return false;
    try {
        if (FDone < FDataLength) {
            constexpr size_t chunk = 64 * 1024;
            auto scrap = std::make_unique<uint8_t[]>(chunk);
            while (FDone < FDataLength) {
                const size_t want = static_cast<size_t>(std::min<int64_t>(FDataLength - FDone, chunk));
                const size_t got = ReadFully(FSource, scrap.get(), want);
                if (got == 0) return false;  // the record ends early
                FEngine.AuthenticateBlock(scrap.get(), got);
                FDone += static_cast<int64_t>(got);
            }
        }
        return FEngine.ReadTrailer(FSource);
    } catch (const EStreamError&) {
        return false;
    }
}

}  // namespace qv
