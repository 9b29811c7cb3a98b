#pragma once
// CRC-32 of ISO 3309 (as gzip and zip use it). Start with 0 and feed the data in any pieces:
// Crc32Update(Crc32Update(0, a, na), b, nb) == Crc32Update(0, ab, na + nb).
#include <cstddef>
#include <cstdint>

#include "transfer/CodecBackend.h"

namespace qv {

// Through the default back end.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);
// Through a chosen back end (it must be available in this build).
uint32_t Crc32UpdateWith(TCodecBackend backend, uint32_t crc, const void* data, size_t size);

}  // namespace qv
