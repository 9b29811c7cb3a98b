/*
 * Inflates a stream in pieces through one reused buffer and reports the byte count, the CRC and
 * whether the data was bad.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <memory>

#include "transfer/Crc32.h"
#include "transfer/Inflate.h"

namespace qvfuzz {

TDrained DrainInflate(qv::TStream& source, int64_t inputLength, uint64_t limit, qv::TCodecBackend backend) {
    static auto buffer = std::make_unique<uint8_t[]>(64 * 1024);
    TDrained d;
    try {
        qv::TInflateReader reader(source, inputLength, backend);
        while (d.Bytes < limit) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(64 * 1024, limit - d.Bytes));
            size_t got = reader.Read(buffer.get(), want);
            d.Crc = qv::Crc32UpdateWith(backend, d.Crc, buffer.get(), got);
            d.Bytes += got;
            // A read shorter than asked is the end of the data; full reads go on until Bytes
            // reaches limit.
            if (got < want) break;
        }
    } catch (const qv::EInflateError&) {
        d.Failed = true;
    }
    return d;
}

}  // namespace qvfuzz
