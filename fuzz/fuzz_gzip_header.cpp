// The gzip header reader over any bytes, then the body through both inflate back ends, which must agree.
#include <cstdlib>

#include "FuzzSupport.h"
#include "core/Stream.h"
#include "transfer/GzipFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TSpanStream stream(data, size);
    std::string name;
    uint32_t mtime = 0;
    int64_t csize = 0, usize = 0;
    bool encrypted = false;
    qv::TResultCode rc = qv::ReadGzipHeader(stream, name, mtime, csize, usize, encrypted);
    if (rc != 0 && rc != qv::rcReadFailed && rc != qv::rcBadGzipHeader) std::abort();
    if (rc != 0) return 0;
    const int64_t body = stream.Position();
    // The header stays inside the stream and leaves room for the trailer.
    if (body < 10 || body + qv::GzTrailerSize > static_cast<int64_t>(size)) std::abort();
    if (csize < 0) std::abort();  // a recorded body length may say anything; the body is what lies before the trailer
    if (usize < 0) std::abort();
    if (encrypted) return 0;

    const int64_t length = static_cast<int64_t>(size) - body - qv::GzTrailerSize;
    qvfuzz::TDrained results[2];
    int64_t ends[2];
    int n = 0;
    for (qv::TCodecBackend backend : qv::AvailableCodecBackends()) {
        stream.Seek(body);
        results[n] = qvfuzz::DrainInflate(stream, length, qvfuzz::MaxOutput, backend);
        ends[n] = stream.Position();
        if (ends[n] < body || ends[n] > body + length) std::abort();
        ++n;
    }
    if (n == 2 && !results[0].Failed && !results[1].Failed &&
        (results[0].Bytes != results[1].Bytes || results[0].Crc != results[1].Crc))
        std::abort();  // the back ends disagree about good data
    return 0;
}
