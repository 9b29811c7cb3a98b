/*
 * Turns stop signals into a flag to poll and a pipe to wait on. The handler and RequestStop both
 * set the flag, then call Wake. The byte is never read back here, so the descriptor stays
 * readable.
 */
#include "cli/StopSignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {

std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
int gPipe[2] = {-1, -1};

void Wake() {
    if (gPipe[1] >= 0) {
        // The handler can interrupt code about to read errno, so write must not change it.
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);  // a full pipe is awake already
        errno = saved;
    }
}

extern "C" void OnStopSignal(int) {
    gStop.store(true, std::memory_order_relaxed);
    Wake();
}

}  // namespace

bool InstallStopSignals() {
    if (gPipe[0] >= 0) return true;
    // Non-blocking, so a full pipe cannot hang the handler.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a blocking read on the terminal returns EINTR and sees the flag.
    sa.sa_flags = SA_RESETHAND;
    bool ok = ::sigaction(SIGINT, &sa, nullptr) == 0;
    // The call stands before `&& ok`, so SIGTERM is set up even if SIGINT failed.
    ok = ::sigaction(SIGTERM, &sa, nullptr) == 0 && ok;
    return ok;
}

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

bool StopRequested() { return gStop.load(std::memory_order_relaxed); }

int StopWakeFd() { return gPipe[0]; }

void RequestStop() {
    gStop.store(true, std::memory_order_relaxed);
    Wake();
}

}  // namespace qv
