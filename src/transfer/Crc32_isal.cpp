/*
 * Continues a gzip-style CRC-32 with ISA-L; empty input returns crc without touching data.
 */
#include <isa-l/crc.h>

#include <cstddef>
#include <cstdint>

namespace qv {

uint32_t Crc32UpdateIsal(uint32_t crc, const void* data, size_t size) {
    if (size == 0) return crc;
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace qv
