#pragma once
// A short wait without sleeping, for a hand-off whose other side is running and answers within
// microseconds. It spins with the processor's pause hint between looks and never yields: a thread
// that yields goes behind every other runnable thread, which on a busy machine costs it a whole
// time slice. A spin only pays while the other side runs on another core, so budgets stay short
// and every wait falls back to blocking.
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qv {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Looks at `ready` for up to `budget` without sleeping; true when it held.
template <typename Ready>
bool SpinFor(std::chrono::microseconds budget, Ready ready) {
    if (ready()) return true;
    if (budget.count() <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            CpuRelax();
            if (ready()) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

}  // namespace qv
