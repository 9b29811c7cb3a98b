/*
 * Continues a running CRC-32 through ISA-L or zlib, chosen by QV_WITH_ISAL at compile time or by
 * the caller's argument.
 */
#include "transfer/Crc32.h"

#include <zlib.h>

#include <stdexcept>

namespace qv {

#if QV_WITH_ISAL
uint32_t Crc32UpdateIsal(uint32_t crc, const void* data, size_t size);  // Crc32_isal.cpp
#endif

static uint32_t Crc32UpdateZlib(uint32_t crc, const void* data, size_t size) {
    // crc32_z takes a size_t length, so sizes beyond 32 bits are not truncated as with crc32.
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

uint32_t Crc32UpdateWith(TCodecBackend backend, uint32_t crc, const void* data, size_t size) {
    // Every value other than Isal ends at zlib.
    if (backend == TCodecBackend::Isal) {
#if QV_WITH_ISAL
        return Crc32UpdateIsal(crc, data, size);
#else
        throw std::logic_error("CRC-32 back end not built in");
#endif
    }
    return Crc32UpdateZlib(crc, data, size);
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
#if QV_WITH_ISAL
    return Crc32UpdateIsal(crc, data, size);
#else
    return Crc32UpdateZlib(crc, data, size);
#endif
}

}  // namespace qv
