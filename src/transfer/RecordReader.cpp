#include "transfer/RecordReader.h"

#include <algorithm>
#include <memory>

#include "crypt/AesLib.h"

namespace qv {

TRecordReader::TRecordReader(TEncryption& engine, TStream& source, int64_t recordLength)
    : FEngine(engine), FSource(source), FRecordLength(recordLength) {}

bool TRecordReader::Open() {
    const int64_t overhead = FEngine.GetHeaderSize() + FEngine.GetTrailerSize();
    if (FRecordLength < overhead) return false;
    if (!FEngine.ReadHeader(FSource)) return false;
    FDataLength = FRecordLength - overhead;
    FOpen = true;
    return true;
}

size_t TRecordReader::Read(void* buffer, size_t n) {
    if (!FOpen) return 0;
    const int64_t left = FDataLength - FDone;
    if (left <= 0 || n == 0) return 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(n)));
    auto* p = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < want) {
        const size_t r = FSource.Read(p + got, want - got);
        if (r == 0) break;
        got += r;
    }
    // The engine takes at most 32-bit lengths per call.
    for (size_t off = 0; off < got;) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(got - off, 0x40000000));
        FEngine.DecryptBlock(p + off, piece);
        off += piece;
    }
    FDone += static_cast<int64_t>(got);
    FLogical += static_cast<int64_t>(got);
    return got;
}

size_t TRecordReader::Write(const void*, size_t) { throw EStreamError("read-only stream", 0); }

bool TRecordReader::Verify() {
    if (!FOpen) return false;
    try {
        if (FDone < FDataLength) {
            constexpr size_t chunk = 64 * 1024;
            auto scrap = std::make_unique<uint8_t[]>(chunk);
            while (FDone < FDataLength) {
                if (Read(scrap.get(), chunk) == 0) return false;  // the record ends early
            }
        }
        return FEngine.ReadTrailer(FSource);
    } catch (const EStreamError&) {
        return false;
    }
}

}  // namespace qv
