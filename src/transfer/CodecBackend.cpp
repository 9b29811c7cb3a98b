/*
 * Answers which codec back ends this build has, fixed at compile time by QV_WITH_ISAL; undefined
 * or 0 leaves zlib alone.
 */
#include "transfer/CodecBackend.h"

namespace qv {

#if QV_WITH_ISAL
static constexpr bool HaveIsal = true;
#else
static constexpr bool HaveIsal = false;
#endif

TCodecBackend DefaultCodecBackend() { return HaveIsal ? TCodecBackend::Isal : TCodecBackend::Zlib; }

bool CodecBackendAvailable(TCodecBackend backend) { return backend == TCodecBackend::Zlib || HaveIsal; }

std::vector<TCodecBackend> AvailableCodecBackends() {
    std::vector<TCodecBackend> all{DefaultCodecBackend()};
    // Without ISA-L the default is already zlib, which would then be listed twice.
    if (HaveIsal) all.push_back(TCodecBackend::Zlib);
    return all;
}

const char* CodecBackendName(TCodecBackend backend) { return backend == TCodecBackend::Isal ? "isal" : "zlib"; }

}  // namespace qv
