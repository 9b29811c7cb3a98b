// Ctrl-C, Ctrl-Break and the closing of the console as Stop, through SetConsoleCtrlHandler. The
// system runs the handler on a thread of its own; it only sets a flag. A second Ctrl-C is left to
// the system's default, which ends the program at once.
#include "cli/StopSignal.h"

#include <windows.h>

#include <atomic>

namespace qv {

namespace {

std::atomic<bool> gStop{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            // The first one stops the run; later ones go to the default handler.
            return gStop.exchange(true) ? FALSE : TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

bool InstallStopSignals() { return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0; }

// No signal ends a writer to a closed pipe on Windows: the write fails and is reported.
void IgnoreBrokenPipe() {}

bool StopRequested() { return gStop.load(std::memory_order_relaxed); }

// The console read returns by itself when Ctrl-C is pressed; nothing to wait on.
int StopWakeFd() { return -1; }

void RequestStop() { gStop.store(true, std::memory_order_relaxed); }

}  // namespace qv
