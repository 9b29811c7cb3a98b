#include "transfer/Inflate.h"

#include <algorithm>
#include <cstring>

#include "transfer/InflateEngine.h"

namespace qv {

static std::unique_ptr<TInflateEngine> MakeEngine(TInflateBackend backend) {
    if (backend == TInflateBackend::Isal) {
#if QV_WITH_ISAL
        return MakeIsalInflateEngine();
#else
        throw std::logic_error("inflate back end not built in");
#endif
    }
    return MakeZlibInflateEngine();
}

TInflateReader::TInflateReader(TStream& source, int64_t inputLength, TInflateBackend backend)
    : FSource(source),
      FLender(dynamic_cast<TLendingSource*>(&source)),
      FInputLength(std::max<int64_t>(inputLength, 0)),
      FEngine(MakeEngine(backend)),
      // No more than the input can fill: a small member gets a small buffer (a large one would be
      // a fresh memory mapping for every file). Every byte is written before it is read.
      FInputSize(static_cast<size_t>(std::clamp<int64_t>(FInputLength, 1, InflateInputChunk))),
      FInput(std::make_unique_for_overwrite<uint8_t[]>(FInputSize)),
      FNext(FInput.get()) {}

TInflateReader::~TInflateReader() = default;

// With nothing left, borrows the next bytes from a lending source; otherwise moves the unused input
// to the front of the own buffer and tops it up from the source, within the input length.
void TInflateReader::Refill() {
    const int64_t left = FInputLength - FFetched;
    if (FAvail == 0 && FLender != nullptr && left > 0) {
        const auto lent = FLender->Lend(static_cast<size_t>(std::min<int64_t>(left, InflateInputChunk)));
        if (!lent.empty()) {
            FNext = lent.data();
            FAvail = lent.size();
            FFetched += static_cast<int64_t>(lent.size());
            return;
        }
    }
    if (FAvail > 0 && FNext != FInput.get()) std::memmove(FInput.get(), FNext, FAvail);
    FNext = FInput.get();
    int64_t room = static_cast<int64_t>(FInputSize - FAvail);
    int64_t want = std::min(room, left);
    if (want <= 0) return;
    size_t got = FSource.Read(FInput.get() + FAvail, static_cast<size_t>(want));
    FAvail += got;
    FFetched += static_cast<int64_t>(got);
    if (got == 0) FInputLength = FFetched;  // the source ended early: no more input will come
}

size_t TInflateReader::Read(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n && !FFinished) {
        if (FAvail == 0) Refill();
        TInflateStep step = FEngine->Step(FNext, FAvail, out + done, n - done);
        FNext += step.InUsed;
        FAvail -= step.InUsed;
        done += step.OutMade;
        FTotalOut += static_cast<int64_t>(step.OutMade);
        if (step.End) {
            FFinished = true;
            // Give back what was fetched beyond the deflate data.
            int64_t back = static_cast<int64_t>(FAvail + step.GiveBack);
            FAvail = 0;
            FFetched -= back;
            if (back > 0) FSource.Seek(FSource.Position() - back);
            break;
        }
        if (step.InUsed == 0 && step.OutMade == 0) {
            // No progress: the engine needs more input. None left means the data was cut short.
            int64_t before = FFetched;
            if (FAvail < FInputSize) Refill();
            if (FFetched == before)
                throw EInflateError(FAvail == 0 ? "deflate data ends early" : "corrupt deflate data");
        }
    }
    return done;
}

}  // namespace qv
