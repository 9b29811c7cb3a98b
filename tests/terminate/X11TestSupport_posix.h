#pragma once
// What the Linux tests of qvterminate need around them: a private X server, child processes with their
// own environment, and a user's hands on the X display (find a window, press a key, close a window).
#include "support/TestSupport.h"
#include "terminate/X11Windows_posix.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace termtest {

// A virtual X server (Xvfb) of this test process, started on first use with a cookie of its own in a
// private folder, and stopped when the process ends. Sets DISPLAY and XAUTHORITY for the process and
// so for its children.
void EnsureXServer();

// A display connection of the test's own (X errors ignored, as in the program), closed when the object goes.
class TTestDisplay {
public:
    TTestDisplay();
    Display* Get() const { return FDisplay->Get(); }
    operator Display*() const { return FDisplay->Get(); }

private:
    std::unique_ptr<qv::terminate::TX11Display> FDisplay;
};

constexpr auto kPatience = std::chrono::seconds(15);

// Waits for a viewable top-level window of that class and title; nullopt after `patience`.
std::optional<Window> WaitForWindow(Display* display, const std::string& windowClass, const std::string& title,
                                    std::chrono::milliseconds patience = kPatience);
// Waits until the window has the keyboard focus; false after `patience`.
bool WaitForFocus(Display* display, Window window, std::chrono::milliseconds patience = kPatience);
// Presses and releases a key (an X keysym such as XK_Return) through the XTEST extension, as a user would.
void PressKey(Display* display, unsigned long keysym);
// Clicks the first mouse button at a point of the window.
void Click(Display* display, Window window, int x, int y);
// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void RequestClose(Display* display, Window window);

struct TGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
// Position (relative to the root) and size of a window.
TGeometry GeometryOf(Display* display, Window window);
// The atoms of the window's _NET_WM_STATE.
std::vector<std::string> WindowStates(Display* display, Window window);

// Environment for a child: a value, or kUnset to remove the variable.
inline const std::string kUnset = "\x01unset";
using TEnv = std::map<std::string, std::string>;

// A child process (the program under test, or a stand-in for the backup program), killed when the
// object goes if it still runs. Its standard output and error are captured.
class TChild {
public:
    TChild(const std::string& program, const std::vector<std::string>& args, const TEnv& env = {});
    ~TChild();
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return FPid; }
    // Waits until the child writes `line` (a whole line) to its standard output.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds patience = kPatience);
    // True while the child has not ended.
    bool Running();
    // Waits for the end; false after `patience` (the child then still runs).
    bool WaitForEnd(std::chrono::milliseconds patience = kPatience);
    // After the end: the raw wait status, and what the child wrote.
    int WaitStatus() const { return FStatus; }
    const std::string& Out() const { return FOut; }
    const std::string& Err() const { return FErr; }

private:
    void Drain(int timeoutMs);

    pid_t FPid = -1;
    int FOutFd = -1, FErrFd = -1;
    bool FEnded = false;
    int FStatus = 0;
    std::string FOut, FErr;
};

}  // namespace termtest
