/*
 * Starts one private Xvfb server for the test process on first use, and gives the tests what they
 * need to act on it: window searches, synthetic input and child programs with captured output. The
 * server's display number and cookie file go into this process's environment, where display
 * connections and children find them, so EnsureXServer has to run before either; TTestDisplay
 * calls it itself. Waiting is done by polling against a steady-clock deadline, and the helpers
 * that send input or a close request end in XSync, so the server has handled it when they return.
 */
#include "X11TestSupport_posix.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>


namespace termtest {

namespace {

// An Xauthority entry that fits every display of this machine (family "wild", no display number), with
// a fresh random cookie: the server takes it as its only key, and the clients find it for any display.
void WriteAuthority(const std::string& path) {
    unsigned char cookie[16];
    if (::getrandom(cookie, sizeof cookie, 0) != static_cast<ssize_t>(sizeof cookie))
        throw std::runtime_error("getrandom");
    std::string entry;
    // Each field is a two-byte length, high byte first, and then the bytes: "MIT-MAGIC-COOKIE-1"
    // has 18 characters, so 0x00 0x12 goes before it.
    const auto field = [&](const std::string& bytes) {
        entry += static_cast<char>(bytes.size() >> 8);
        entry += static_cast<char>(bytes.size() & 0xFF);
        entry += bytes;
    };
    // The family is a bare 16-bit number without a length, so it does not go through field().
    entry += "\xFF\xFF";  // FamilyWild
    field("");
    field("");
    field("MIT-MAGIC-COOKIE-1");
    field(std::string(reinterpret_cast<const char*>(cookie), sizeof cookie));
    std::ofstream out(path, std::ios::binary);
    out << entry;
    // The flush brings the entry to the file before the server is started with it, and shows a
    // failed open or write here.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// The constructor returns only when the server has named its display. The destructor body runs
// before the members go, so the server has ended and been reaped before its folder is removed.
class TXServer {
public:
    TXServer() {
        const std::string authority = FFolder / "Xauthority";
        WriteAuthority(authority);
        // A plain pipe without close-on-exec: the write end has to survive the exec, because Xvfb
        // reports its display number through it.
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        FPid = ::fork();
        if (FPid < 0) throw std::runtime_error("fork");
        if (FPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
            const std::string fd = std::to_string(ready[1]);
            // -noreset: the server would otherwise start over (and refuse connections meanwhile) each
            // time its last client leaves, which happens between the cases of a test.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", authority.c_str(), "-nolisten", "tcp", "-noreset",
                     "-screen", "0", "1280x1024x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // A reported "99" and line break give DISPLAY ":99". The parent has closed its write end
        // by now, so a failed exec or a server that dies ends the read at once with an empty
        // number, without waiting out the 20 seconds.
        std::string number;
        pollfd fd {ready[0], POLLIN, 0};
        char c;
        while (::poll(&fd, 1, 20000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::setenv("XAUTHORITY", authority.c_str(), 1);
    }
    ~TXServer() {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }

private:
    qvtest::TempDir FFolder;
    pid_t FPid = -1;
};

// The condition is tested before the deadline, so it is tried at least once even with no patience
// at all.
template <typename TCondition>
bool WaitUntil(std::chrono::milliseconds patience, TCondition condition) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

// The local static makes one server per process, also with several threads. If the constructor
// throws, the next call tries again.
void EnsureXServer() { static TXServer server; }

TTestDisplay::TTestDisplay() {
    EnsureXServer();
    FDisplay = qv::terminate::TX11Display::Open();
    if (!FDisplay) throw std::runtime_error("cannot open the test display");
}

// The search also returns windows that are not mapped, hence the check of the map state.
// IsViewable asks that the ancestors are mapped too, so a window inside a frame counts only once
// its frame is shown.
std::optional<Window> WaitForWindow(Display* display, const std::string& windowClass, const std::string& title,
                                    std::chrono::milliseconds patience) {
    std::optional<Window> found;
    WaitUntil(patience, [&] {
        for (const auto& w : qv::terminate::FindTopLevelWindows(display, windowClass, title)) {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes(display, w.Id, &attributes) && attributes.map_state == IsViewable) {
                found = w.Id;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool WaitForFocus(Display* display, Window window, std::chrono::milliseconds patience) {
    return WaitUntil(patience, [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == window;
    });
}

// The key goes to whichever window has the focus, so wait for that first. No modifier is pressed:
// a keysym that needs Shift would arrive as the key's unshifted one.
void PressKey(Display* display, unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// XTEST moves the pointer in root coordinates: point (10, 5) of a window at (40, 60) is clicked at
// (50, 65). A window lying above at that point would get the click instead.
void Click(Display* display, Window window, int x, int y) {
    const TGeometry at = GeometryOf(display, window);
    XTestFakeMotionEvent(display, DefaultScreen(display), at.X + x, at.Y + y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void RequestClose(Display* display, Window window) {
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

TGeometry GeometryOf(Display* display, Window window) {
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the origin
    // is translated to the root.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::vector<std::string> WindowStates(Display* display, Window window) {
    std::vector<std::string> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length of 64 counts 32-bit units, so up to 64 atoms are read. Xlib hands out format 32
    // items as longs, which is why the data can be read as an Atom array. A window without the
    // property leaves data null and gives an empty list.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, atoms[i]);
            out.emplace_back(name ? name : "");
            if (name) XFree(name);
        }
    }
    if (data) XFree(data);
    return out;
}

// Close-on-exec keeps the pipe ends out of this and later children; the copies made by dup2 lose
// the flag and stay open in the program. The environment is changed after the fork, so the test's
// own stays as it is.
TChild::TChild(const std::string& program, const std::vector<std::string>& args, const TEnv& env) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork");
    if (FPid == 0) {
        // Gone with the test, whatever becomes of it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0), ::dup2(out[1], 1), ::dup2(err[1], 2);
        for (const auto& [name, value] : env) {
            if (value == kUnset)
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        std::string prog = program;
        argv.push_back(prog.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(prog.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    FOutFd = out[0];
    FErrFd = err[0];
}

TChild::~TChild() {
    // A child already reaped by Running() must not be signalled, as its process id may belong to
    // another process by then.
    if (!FEnded && FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    if (FOutFd >= 0) ::close(FOutFd);
    if (FErrFd >= 0) ::close(FErrFd);
}

// Waits once and reads at most 4096 bytes from each stream. poll skips a descriptor of -1, so a
// closed stream needs no special case, and with both closed the call just sleeps for the timeout.
void TChild::Drain(int timeoutMs) {
    pollfd fds[2] = {{FOutFd, POLLIN, 0}, {FErrFd, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? FOutFd : FErrFd;
        if (fd < 0 || !fds[i].revents) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? FOut : FErr).append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }
}

bool TChild::WaitForLine(const std::string& line, std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    // The line break put in front lets the first line match: "ready\n" is searched as "\nready\n".
    // A line still without its end does not count. The text is looked at before the descriptor, so
    // a line that came just before the stream ended is still found.
    while (("\n" + FOut).find("\n" + line + "\n") == std::string::npos) {
        if (FOutFd < 0 || std::chrono::steady_clock::now() > end) return false;
        Drain(50);
    }
    return true;
}

bool TChild::Running() {
    if (FEnded) return false;
    // This call reaps the child, which can happen only once; FEnded then keeps later calls away
    // from waitpid and FStatus as it is.
    const pid_t rc = ::waitpid(FPid, &FStatus, WNOHANG);
    if (rc == FPid) FEnded = true;
    return !FEnded;
}

bool TChild::WaitForEnd(std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    // Reading while waiting matters: a child that fills its pipe would block in write and never
    // end. The 50 rounds after the end limit the wait for a pipe held open elsewhere to about five
    // seconds.
    while (Running()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Drain(10);
    }
    // The pipes end with the child, unless it handed them on to a process that still runs.
    for (int round = 0; round < 50 && (FOutFd >= 0 || FErrFd >= 0); ++round) Drain(100);
    return true;
}

}  // namespace termtest
