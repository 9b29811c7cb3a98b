#include "transfer/StreamCursor.h"

#include <algorithm>
#include <cstring>

namespace qv {

TStreamCursor::TStreamCursor(TStream& stream, int64_t start, int64_t end, size_t bufferSize)
    : FStream(stream),
      FEnd(std::max(start, end)),
      FPos(start),
      FBufSize(std::max<size_t>(bufferSize, 16)),
      FBuffer(std::make_unique<uint8_t[]>(FBufSize)) {}

// Loads the buffer at the current position; false at the end or when the stream gives nothing.
bool TStreamCursor::Fill() {
    if (FPos >= FEnd) return false;
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(FBufSize), FEnd - FPos));
    FStream.Seek(FPos);
    const size_t got = ReadFully(FStream, FBuffer.get(), want);
    FBufStart = FPos;
    FBufLen = got;
    if (got < want) FEnd = FPos + static_cast<int64_t>(got);  // the stream is shorter than it said
    return got > 0;
}

// The buffered bytes from the current position on, loading the buffer when it does not hold that
// position; null (and the cursor at the end) when there are none.
const uint8_t* TStreamCursor::Here(size_t& avail) {
    int64_t off = FPos - FBufStart;
    if (off < 0 || off >= static_cast<int64_t>(FBufLen)) {
        if (!Fill()) {
            FPos = FEnd;
            return nullptr;
        }
        off = 0;
    }
    avail = FBufLen - static_cast<size_t>(off);
    return FBuffer.get() + off;
}

bool TStreamCursor::Read(void* out, size_t n) {
    auto* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
        size_t avail = 0;
        const uint8_t* from = Here(avail);
        if (from == nullptr) return false;
        const size_t take = std::min(n, avail);
        std::memcpy(dst, from, take);
        dst += take;
        n -= take;
        FPos += static_cast<int64_t>(take);
    }
    return true;
}

bool TStreamCursor::Skip(int64_t n) {
    if (n < 0 || n > FEnd - FPos) {
        FPos = FEnd;
        return false;
    }
    FPos += n;
    return true;
}

bool TStreamCursor::MoveTo(int64_t position) {
    if (position < 0 || position > FEnd) return false;
    FPos = position;
    return true;
}

bool TStreamCursor::ReadZeroTerminated(std::string* keep, size_t keepMax) {
    for (;;) {
        size_t avail = 0;
        const uint8_t* from = Here(avail);
        if (from == nullptr) return false;
        const void* zero = std::memchr(from, 0, avail);
        size_t len = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - from) : avail;
        if (keep && keep->size() < keepMax)
            keep->append(reinterpret_cast<const char*>(from), std::min(len, keepMax - keep->size()));
        FPos += static_cast<int64_t>(len);
        if (zero) {
            ++FPos;
            return true;
        }
    }
}

}  // namespace qv
