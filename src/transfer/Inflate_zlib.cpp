/*
 * Inflates raw deflate data with zlib, one inflate call per step, for TInflateReader. A single
 * z_stream lives as long as the engine and carries window and bit position from step to step, so
 * input must arrive in order and without gaps. Each step measures how far zlib moved and turns its
 * return code into an end mark, a plain result or an exception.
 */
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "transfer/Inflate.h"
#include "transfer/InflateEngine.h"

namespace qv {
namespace {

class TZlibInflate final : public TInflateEngine {
public:
    TZlibInflate() {
        // Negative window bits: raw deflate, no zlib or gzip wrapper.
        int rc = inflateInit2(&FStream, -15);
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc != Z_OK) throw EInflateError("inflate could not be initialised");
    }
    ~TZlibInflate() override { inflateEnd(&FStream); }

    TInflateStep Step(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) override {
        // zlib counts in uInt, so a larger buffer is offered in part and the reader's loop comes
        // back for the rest.
        constexpr size_t maxChunk = std::numeric_limits<uInt>::max();
        FStream.next_in = const_cast<Bytef*>(in);
        FStream.avail_in = static_cast<uInt>(std::min(inLen, maxChunk));
        FStream.next_out = out;
        FStream.avail_out = static_cast<uInt>(std::min(outLen, maxChunk));
        uInt inBefore = FStream.avail_in;
        uInt outBefore = FStream.avail_out;
        int rc = inflate(&FStream, Z_NO_FLUSH);
        TInflateStep step;
        // At the end zlib leaves unused whole bytes in avail_in: of 1000 bytes offered with 300
        // left over, InUsed is 700, and GiveBack can stay 0.
        step.InUsed = inBefore - FStream.avail_in;
        step.OutMade = outBefore - FStream.avail_out;
        switch (rc) {
            case Z_STREAM_END: step.End = true; break;
            case Z_OK:
            case Z_BUF_ERROR:  // no progress possible: the caller decides (more input, or truncated)
                break;
            case Z_MEM_ERROR: throw std::bad_alloc();
            default: throw EInflateError(FStream.msg ? FStream.msg : "corrupt deflate data");
        }
        return step;
    }

private:
    z_stream FStream{};
};

}  // namespace

std::unique_ptr<TInflateEngine> MakeZlibInflateEngine() { return std::make_unique<TZlibInflate>(); }

}  // namespace qv
