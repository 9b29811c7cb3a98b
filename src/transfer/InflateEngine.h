#pragma once
// The one step that each inflate back end provides; used only by TInflateReader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "transfer/CodecBackend.h"

namespace qv {

struct TInflateStep {
    size_t InUsed = 0;    // input bytes consumed
    size_t OutMade = 0;   // output bytes produced
    bool End = false;     // the final block has been completed
    // At the end: input consumed in earlier steps that lies beyond the deflate data.
    size_t GiveBack = 0;
};

class TInflateEngine {
public:
    virtual ~TInflateEngine() = default;
    // Inflates from in into out. Raises EInflateError on corrupt data. Input that lies beyond the
    // deflate data is never counted as used (InUsed excludes it, GiveBack covers earlier steps).
    virtual TInflateStep Step(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) = 0;
};

std::unique_ptr<TInflateEngine> MakeZlibInflateEngine();
#if QV_WITH_ISAL
std::unique_ptr<TInflateEngine> MakeIsalInflateEngine();
#endif

}  // namespace qv
