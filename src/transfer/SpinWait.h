#pragma once
// A short wait without sleeping, for hand-offs between threads that normally complete within
// microseconds: waking a sleeping thread costs far more than the wait itself.
#include <chrono>
#include <thread>

namespace qv {

// Waits up to `budget` for `ready` to hold, yielding the processor between looks; true when it held.
template <typename Ready>
bool SpinFor(std::chrono::microseconds budget, Ready ready) {
    if (ready()) return true;
    const auto until = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            std::this_thread::yield();
            if (ready()) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

}  // namespace qv
