#include "crypt/Pbkdf2Lanes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QV_SHA_X86 1
#endif

namespace qv {

#ifdef QV_SHA_X86
namespace {

bool CpuHasSha() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & bit_SSSE3, sse41 = c & bit_SSE4_1;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & bit_SHA);
}

// AVX usable: the processor has it and the system saves its registers.
bool CpuHasAvx() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_AVX) || !(c & bit_OSXSAVE)) return false;
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6) == 6;
}

const bool kHaveSha = CpuHasSha();
const bool kHaveAvx = CpuHasAvx();
bool gShaOn = true;

#define QV_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds in every lane; F is the round function group (0-3).
#define QV_ROUNDS(F)                                                       \
    for (int l = 0; l < N; ++l) {                                          \
        __m128i e = _mm_sha1nexte_epu32(prev[l], m[l][g & 3]);             \
        prev[l] = abcd[l];                                                 \
        abcd[l] = _mm_sha1rnds4_epu32(abcd[l], e, F);                      \
    }

// One SHA-1 compression per lane of the 16 message words in m (word 0 in the top element of m[0]),
// every lane starting from the same chaining value (abcd with a on top, e in the top element of
// e0): in PBKDF2 it is always one of the two pad states. Shared starting values leave more
// registers for the lanes. The results go to abcd and e.
template <int N>
QV_SHA_TARGET __attribute__((always_inline)) inline void Compress(const __m128i startAbcd, const __m128i startE,
                                                                  __m128i abcd[N], __m128i e0[N], __m128i m[N][4]) {
    __m128i prev[N];
    for (int l = 0; l < N; ++l) {
        prev[l] = startAbcd;
        abcd[l] = _mm_sha1rnds4_epu32(startAbcd, _mm_add_epi32(startE, m[l][0]), 0);
    }
    // Message schedule: block g of four words from the four before it.
#define QV_SCHEDULE                                                                                       \
    if (g >= 4)                                                                                           \
        for (int l = 0; l < N; ++l)                                                                       \
            m[l][g & 3] = _mm_sha1msg2_epu32(                                                              \
                _mm_xor_si128(_mm_sha1msg1_epu32(m[l][g & 3], m[l][(g + 1) & 3]), m[l][(g + 2) & 3]),      \
                m[l][(g + 3) & 3]);
#pragma GCC unroll 4
    for (int g = 1; g < 5; ++g) { QV_SCHEDULE QV_ROUNDS(0) }
#pragma GCC unroll 5
    for (int g = 5; g < 10; ++g) { QV_SCHEDULE QV_ROUNDS(1) }
#pragma GCC unroll 5
    for (int g = 10; g < 15; ++g) { QV_SCHEDULE QV_ROUNDS(2) }
#pragma GCC unroll 5
    for (int g = 15; g < 20; ++g) { QV_SCHEDULE QV_ROUNDS(3) }
#undef QV_SCHEDULE
    for (int l = 0; l < N; ++l) {
        e0[l] = _mm_sha1nexte_epu32(prev[l], startE);
        abcd[l] = _mm_add_epi32(abcd[l], startAbcd);
    }
}
#undef QV_ROUNDS

// The SHA instructions exist only in the legacy SSE encoding. Run after AVX code (the C library's
// string functions, the inflater) that left the upper halves of the vector registers in use, they
// cost three times as much here; clearing that state first keeps them at full speed.
__attribute__((target("avx"))) void ClearUpperVectorState() { _mm256_zeroupper(); }

template <int N>
QV_SHA_TARGET void Iterate(const TPasswordPads& pads, uint32_t iterations, const uint32_t u[][5], uint32_t t[][5]) {
    const __m128i innerAbcd = _mm_set_epi32(static_cast<int>(pads.Inner[0]), static_cast<int>(pads.Inner[1]),
                                            static_cast<int>(pads.Inner[2]), static_cast<int>(pads.Inner[3]));
    const __m128i innerE = _mm_set_epi32(static_cast<int>(pads.Inner[4]), 0, 0, 0);
    const __m128i outerAbcd = _mm_set_epi32(static_cast<int>(pads.Outer[0]), static_cast<int>(pads.Outer[1]),
                                            static_cast<int>(pads.Outer[2]), static_cast<int>(pads.Outer[3]));
    const __m128i outerE = _mm_set_epi32(static_cast<int>(pads.Outer[4]), 0, 0, 0);
    // The message after the 20-byte digest: 0x80 pad byte, zeros, length (64 + 20) * 8 bits.
    const __m128i pad = _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i length = _mm_set_epi32(0, 0, 0, (64 + 20) * 8);

    __m128i uAbcd[N], uE[N], tAbcd[N], tE[N];
    for (int l = 0; l < N; ++l) {
        uAbcd[l] = _mm_set_epi32(static_cast<int>(u[l][0]), static_cast<int>(u[l][1]), static_cast<int>(u[l][2]),
                                 static_cast<int>(u[l][3]));
        uE[l] = _mm_set_epi32(static_cast<int>(u[l][4]), 0, 0, 0);
        tAbcd[l] = uAbcd[l];
        tE[l] = uE[l];
    }
    __m128i abcd[N], e[N], m[N][4];
    for (uint32_t j = 1; j < iterations; ++j) {
        for (int l = 0; l < N; ++l) {
            m[l][0] = uAbcd[l];
            m[l][1] = _mm_or_si128(uE[l], pad);
            m[l][2] = zero;
            m[l][3] = length;
        }
        Compress<N>(innerAbcd, innerE, abcd, e, m);
        for (int l = 0; l < N; ++l) {
            m[l][0] = abcd[l];
            m[l][1] = _mm_or_si128(_mm_and_si128(e[l], _mm_set_epi32(-1, 0, 0, 0)), pad);
            m[l][2] = zero;
            m[l][3] = length;
        }
        Compress<N>(outerAbcd, outerE, abcd, e, m);
        for (int l = 0; l < N; ++l) {
            uAbcd[l] = abcd[l];
            uE[l] = _mm_and_si128(e[l], _mm_set_epi32(-1, 0, 0, 0));
            tAbcd[l] = _mm_xor_si128(tAbcd[l], uAbcd[l]);
            tE[l] = _mm_xor_si128(tE[l], uE[l]);
        }
    }
    for (int l = 0; l < N; ++l) {
        t[l][0] = static_cast<uint32_t>(_mm_extract_epi32(tAbcd[l], 3));
        t[l][1] = static_cast<uint32_t>(_mm_extract_epi32(tAbcd[l], 2));
        t[l][2] = static_cast<uint32_t>(_mm_extract_epi32(tAbcd[l], 1));
        t[l][3] = static_cast<uint32_t>(_mm_extract_epi32(tAbcd[l], 0));
        t[l][4] = static_cast<uint32_t>(_mm_extract_epi32(tE[l], 3));
    }
}

}  // namespace

bool Pbkdf2IterateLanes(const TPasswordPads& pads, int lanes, uint32_t iterations, const uint32_t u[][5], uint32_t t[][5]) {
    if (!kHaveSha || !gShaOn) return false;
    if (kHaveAvx) ClearUpperVectorState();
    switch (lanes) {
        case 1: Iterate<1>(pads, iterations, u, t); return true;
        case 2: Iterate<2>(pads, iterations, u, t); return true;
        case 3: Iterate<3>(pads, iterations, u, t); return true;
        case 4: Iterate<4>(pads, iterations, u, t); return true;
        default: return false;
    }
}

bool UseShaExtensions(bool on) {
    gShaOn = on;
    return kHaveSha;
}

#else

bool Pbkdf2IterateLanes(const TPasswordPads&, int, uint32_t, const uint32_t[][5], uint32_t[][5]) { return false; }
bool UseShaExtensions(bool) { return false; }

#endif

}  // namespace qv
