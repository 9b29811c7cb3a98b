#pragma once
// Buffered, bounded reading of small records from a stream: the header readers walk through the
// stream with it and never read beyond the end they were given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Stream.h"

namespace qv {

class TStreamCursor {
public:
    // Reads [start, end) of the stream through a buffer of bufferSize bytes (allocated once).
    TStreamCursor(TStream& stream, int64_t start, int64_t end, size_t bufferSize);

    // n bytes into out; false when fewer remain before the end (the cursor then stands at the end).
    bool Read(void* out, size_t n);
    // Skips n bytes; false when fewer remain.
    bool Skip(int64_t n);
    // Reads up to and including a zero byte; the bytes before it go to `keep` (at most keepMax of
    // them are kept, the rest are passed over). False when the end comes first.
    bool ReadZeroTerminated(std::string* keep, size_t keepMax);
    // Moves to an absolute position within [start, end].
    bool MoveTo(int64_t position);

    int64_t Tell() const { return FPos; }
    int64_t End() const { return FEnd; }
    int64_t Remaining() const { return FEnd - FPos; }
    // Leaves the underlying stream at the cursor's position.
    void Sync() { FStream.Seek(FPos); }

private:
    bool Fill();
    const uint8_t* Here(size_t& avail);

    TStream& FStream;
    int64_t FEnd;
    int64_t FPos;            // logical position
    int64_t FBufStart = 0;   // stream position of FBuffer[0]
    size_t FBufLen = 0;      // valid bytes in FBuffer
    size_t FBufSize;
    std::unique_ptr<uint8_t[]> FBuffer;
};

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadLe64(const uint8_t* p) {
    return static_cast<uint64_t>(LoadLe32(p)) | (static_cast<uint64_t>(LoadLe32(p + 4)) << 32);
}

}  // namespace qv
