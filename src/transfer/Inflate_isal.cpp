#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

#include "transfer/Inflate.h"
#include "transfer/InflateEngine.h"

namespace qv {
namespace {

// The state (85 KiB of decoding tables and window) of the last reader that ended on this thread, kept
// for the next one: allocated afresh for every small file, it made the heap grow and shrink again
// each time (two system calls and newly zeroed pages per file).
thread_local std::unique_ptr<inflate_state> tSpareState;

class TIsalInflate final : public TInflateEngine {
public:
    // Not cleared: the library initialises what it reads; clearing it would cost more than
    // inflating a small file.
    TIsalInflate()
        : FState(tSpareState ? std::move(tSpareState) : std::make_unique_for_overwrite<inflate_state>()) {
        isal_inflate_init(FState.get());
        FState->crc_flag = ISAL_DEFLATE;  // raw deflate, no wrapper, no checksum
        FState->hist_bits = 0;            // full 32 KiB window
    }

    ~TIsalInflate() override {
        if (!tSpareState) tSpareState = std::move(FState);
    }

    TInflateStep Step(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) override {
        constexpr size_t maxChunk = std::numeric_limits<uint32_t>::max();
        inflate_state& s = *FState;
        s.next_in = const_cast<uint8_t*>(in);
        s.avail_in = static_cast<uint32_t>(std::min(inLen, maxChunk));
        s.next_out = out;
        s.avail_out = static_cast<uint32_t>(std::min(outLen, maxChunk));
        uint32_t inBefore = s.avail_in;
        uint32_t outBefore = s.avail_out;
        int rc = isal_inflate(&s);
        if (rc < 0) throw EInflateError("corrupt deflate data");
        TInflateStep step;
        step.OutMade = outBefore - s.avail_out;
        step.End = s.block_state == ISAL_BLOCK_FINISH;
        // Whole bytes still held in the bit buffer at the end lie beyond the deflate data.
        uint32_t unused = s.avail_in;
        if (step.End && s.read_in_length > 0) unused += static_cast<uint32_t>(s.read_in_length / 8);
        if (unused > inBefore) {
            step.GiveBack = unused - inBefore;
            unused = inBefore;
        }
        step.InUsed = inBefore - unused;
        return step;
    }

private:
    std::unique_ptr<inflate_state> FState;
};

}  // namespace

std::unique_ptr<TInflateEngine> MakeIsalInflateEngine() { return std::make_unique<TIsalInflate>(); }

}  // namespace qv
