#pragma once
// Ctrl-C (SIGINT) and SIGTERM as Stop. The handler only sets a flag and writes one byte to a pipe
// (both async-signal-safe); the frontend looks at the flag while the run pumps, and blocking reads
// on the terminal wait on the pipe too. After the first signal the default action is back, so a
// second Ctrl-C ends the program at once.
namespace qv {

// Installs the handlers (once). False when the pipe or a handler could not be set up.
bool InstallStopSignals();

// A write to a closed pipe fails (and is reported by the writer) instead of ending the program:
// a reader that went away must not cut a restore short.
void IgnoreBrokenPipe();

// True once SIGINT or SIGTERM arrived.
bool StopRequested();

// A descriptor that becomes readable once a stop was requested (-1 before InstallStopSignals).
int StopWakeFd();

// Stop as if a signal had arrived (for tests and for callers that stop by themselves).
void RequestStop();

}  // namespace qv
