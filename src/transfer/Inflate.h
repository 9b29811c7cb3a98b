#pragma once
// Streaming reader of raw deflate data (RFC 1951, no zlib or gzip wrapper).
//
// The reader takes its input from a stream, starting at the stream's current position, and never
// reads more than `inputLength` bytes in all (in chunks of at most 128 KiB). A stream that is also
// a TLendingSource is read in place where it can. Read fills the caller's
// buffer completely unless the deflate stream ends first, so a short result means "end reached".
// Once the end has been reached, the source is positioned on the first byte after the deflate data
// (input fetched beyond it is given back with a seek), and every further Read returns 0.
//
// Failures: corrupt data, or input that runs out before the end of the deflate stream, raise
// EInflateError; read failures of the source propagate as EStreamError. The reader is unusable
// after either.
//
// All state (the back end's and the 128 KiB input buffer) is allocated once, by the constructor.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Stream.h"
#include "transfer/CodecBackend.h"

namespace qv {

using TInflateBackend = TCodecBackend;
inline TInflateBackend DefaultInflateBackend() { return DefaultCodecBackend(); }

class EInflateError : public std::runtime_error {
public:
    explicit EInflateError(const std::string& what) : std::runtime_error(what) {}
};

// The chunk size in which input is fetched from the source.
inline constexpr size_t InflateInputChunk = 128 * 1024;

class TInflateEngine;  // the back end (Inflate_isal.cpp, Inflate_zlib.cpp)

class TInflateReader {
public:
    TInflateReader(TStream& source, int64_t inputLength, TInflateBackend backend = DefaultInflateBackend());
    ~TInflateReader();
    TInflateReader(const TInflateReader&) = delete;
    TInflateReader& operator=(const TInflateReader&) = delete;

    // Up to n decompressed bytes into out; fewer than n only at the end of the deflate stream,
    // 0 once it has ended.
    size_t Read(uint8_t* out, size_t n);

    // True once the end of the deflate stream has been reached.
    bool Finished() const { return FFinished; }
    // Decompressed bytes delivered so far.
    int64_t TotalOut() const { return FTotalOut; }
    // Compressed bytes that belonged to the deflate stream (exact once Finished).
    int64_t TotalIn() const { return FFetched - static_cast<int64_t>(FAvail); }

private:
    void Refill();
    void Finish();

    TStream& FSource;
    TLendingSource* FLender;  // the same source, when it lends
    int64_t FInputLength;
    int64_t FFetched = 0;     // bytes read from the source so far
    std::unique_ptr<TInflateEngine> FEngine;
    size_t FInputSize;        // of FInput: the input length, at most InflateInputChunk
    std::unique_ptr<uint8_t[]> FInput;
    const uint8_t* FNext;     // first unused input byte: in FInput, or in bytes the source lent
    size_t FAvail = 0;        // unused input bytes from FNext on
    int64_t FTotalOut = 0;
    bool FFinished = false;
};

}  // namespace qv
