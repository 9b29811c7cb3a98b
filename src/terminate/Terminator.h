#pragma once
// The terminating sequence, the same on every system: a running backup program is recognised by its
// instance mutex (on Linux a lock file) and its instance-manager window; the process that owns the window
// is confirmed and held on to, the user is told for two seconds, and that process is ended.
// TInstanceSystem is the system's half (Terminator_posix.cpp: flock, X11, SIGKILL; Terminator_win32.cpp:
// named mutex, FindWindowW, TerminateProcess); it reports facts, and the sequence words them.
#include <cstdint>
#include <memory>
#include <string>

namespace qv::terminate {

struct TInstanceCheck {
    bool Running = false;  // the mutex or lock is held by someone (or could not be taken)
};

struct TWindowSearch {
    bool Found = false;
    std::string Caption;     // the window's current caption, when found
    uint32_t Error = 0;      // the system's error code when none was found (0: the system named none)
    bool NoDisplay = false;  // Linux: there is no X display to look on
};

enum class EOwner {
    Confirmed,      // the process is known and held on to
    WindowGone,     // the window went away before its process was known
    NoProcessId,    // the window does not say which process it belongs to (Linux)
    NotLockHolder,  // the window's process does not hold the instance lock (Linux)
    HolderUnknown,  // the system cannot say who holds the instance lock (Linux)
    NotOpened,      // the process could not be opened (for example, it runs with higher rights)
};

struct TOwnerCheck {
    EOwner Result = EOwner::WindowGone;
    int64_t Pid = 0;     // the window's process, when known
    uint32_t Error = 0;  // the system's error code for NotOpened
};

struct TTermination {
    bool Ended = false;
    uint32_t Error = 0;  // the system's error code when the process could not be ended
};

// The system's half. Single-threaded; one object per run.
class TInstanceSystem {
public:
    TInstanceSystem();
    ~TInstanceSystem();
    TInstanceSystem(const TInstanceSystem&) = delete;
    TInstanceSystem& operator=(const TInstanceSystem&) = delete;

    // Takes the instance mutex (lock) and gives it back at once, whatever it finds: nothing of it is kept
    // after the check, so a backup program that starts a moment later is not refused.
    TInstanceCheck CheckInstance();
    // Looks for the top-level window of class "TInstanceManager" with the caption "Quorvel".
    TWindowSearch FindInstanceWindow();
    // Confirms which process owns the window found, and holds on to that process so that its number
    // cannot come to mean another process before TerminateOwner. Only a confirmed process is ended.
    TOwnerCheck ConfirmOwner();
    // Ends the confirmed process (Windows: exit code 4; Linux: SIGKILL) and waits briefly until it is gone.
    TTermination TerminateOwner();

    // The self-closing information box (centred, on top, OK); the result of the box, OK = 1.
    int InfoBoxTimed(const std::string& title, const std::string& message, int seconds);
    // An error box with OK that waits for the user (on Linux also written to standard error).
    void ErrorBox(const std::string& title, const std::string& message);
    // The program's empty main window, shown until the user closes it.
    void ShowMainWindowUntilClosed(const std::string& caption);
    // The system's text for one of its error codes.
    std::string SystemErrorText(uint32_t code);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

enum class EOutcome {
    NoInstance,     // nothing was running: ended at once, nothing shown
    Terminated,     // the backup program was ended
    NoWindow,       // the mutex is held but no window was found: the system error was shown
    NotConfirmed,   // the owner could not be confirmed: left running, the user was told why
    NotTerminated,  // the owner could not be opened or ended: the user was told
};

EOutcome RunTerminator(TInstanceSystem& system);

// 0 when nothing was running or it was ended; 1 when it was found but is still running.
int ExitStatus(EOutcome outcome);

}  // namespace qv::terminate
