/*
 * Moves bytes between callers and memory, either a buffer that grows on writing or a view of bytes
 * owned elsewhere. Both streams keep a position that reads advance and Seek sets, even beyond the
 * end, where reads give 0 bytes. ReadFully works on top of any stream and repeats short reads.
 */
#include "core/Stream.h"

#include <algorithm>
#include <cstring>

namespace qv {

size_t ReadFully(TStream& source, void* buffer, size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const size_t got = source.Read(p + done, n - done);
        // Read gives 0 only at the end of the data, so a result below n means that the source ran
        // out.
        if (got == 0) break;
        done += got;
    }
    return done;
}

size_t TMemoryStream::Read(void* buffer, size_t n) {
    // Seek may have put FPos past the end; the subtraction below would then wrap to a huge size.
    if (FPos >= FData.size()) return 0;
    size_t got = std::min(n, FData.size() - FPos);
    std::memcpy(buffer, FData.data() + FPos, got);
    FPos += got;
    return got;
}

size_t TMemoryStream::Write(const void* buffer, size_t n) {
    if (n == 0) return 0;
    // After a seek past the end the gap becomes zeros: with 4 bytes and FPos 10, writing 2 gives
    // 12 bytes, of which 4 to 9 are zero.
    if (FPos + n > FData.size()) FData.resize(FPos + n);
    std::memcpy(FData.data() + FPos, buffer, n);
    FPos += n;
    return n;
}

void TMemoryStream::Seek(int64_t position) {
    if (position < 0) throw EStreamError("seek before start", 0);
    FPos = static_cast<size_t>(position);
}

size_t TSpanStream::Read(void* buffer, size_t n) {
    if (FPos >= FSize) return 0;
    size_t got = std::min(n, FSize - FPos);
    std::memcpy(buffer, FData + FPos, got);
    FPos += got;
    return got;
}

std::span<const uint8_t> TSpanStream::Lend(size_t most) {
    if (FPos >= FSize) return {};
    const size_t got = std::min(most, FSize - FPos);
    // FPos moves before the span is built, so the start is found by stepping back got bytes.
    FPos += got;
    return {FData + FPos - got, got};
}

void TSpanStream::Seek(int64_t position) {
    if (position < 0) throw EStreamError("seek before start", 0);
    FPos = static_cast<size_t>(position);
}

}  // namespace qv
