#pragma once
// Shared pieces of the fuzz targets: bounded draining of decompressed data.
#include <cstddef>
#include <cstdint>

#include "core/Stream.h"
#include "transfer/CodecBackend.h"

namespace qvfuzz {

// No target produces more than this much output per input: bombs are cut off, not followed.
inline constexpr size_t MaxOutput = 4 << 20;

struct TDrained {
    uint64_t Bytes = 0;
    uint32_t Crc = 0;
    bool Failed = false;  // corrupt or cut-short deflate data
};

// Inflates from the stream's position with at most `inputLength` bytes of input and at most `limit`
// bytes of output.
TDrained DrainInflate(qv::TStream& source, int64_t inputLength, uint64_t limit, qv::TCodecBackend backend);

}  // namespace qvfuzz
