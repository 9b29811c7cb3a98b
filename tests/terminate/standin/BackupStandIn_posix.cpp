// Plays the running backup program for the tests: holds the instance lock and shows a top-level window
// of class "TInstanceManager" with the title "Quorvel" that names its process, then serves X events
// until it is killed. Options change one thing each, for the cases that must not be matched or trusted:
//   --no-lock            no lock (only the window)          --no-window     no window (only the lock)
//   --caption TEXT       another title                      --class TEXT    another window class
//   --no-pid             no _NET_WM_PID                     --pid N         _NET_WM_PID names process N
//   --wm-name-only       WM_NAME without _NET_WM_NAME       --framed        the window inside a frame window,
//                                                                           as a reparenting window manager puts it
// Writes "ready" and a line break to standard output once all of it is in place.
#include "terminate/InstanceLock_posix.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace qv::terminate;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "backup stand-in: %s: %s\n", what, std::strerror(errno));
    std::exit(3);
}

void HoldLock() {
    const TLockLocation location = InstanceLockLocation(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid());
    if (location.MustBePrivate && ::mkdir(location.Folder.c_str(), 0700) != 0 && errno != EEXIST) Fail("mkdir");
    // Kept open (and locked) until the process ends.
    const int fd = ::open(location.File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) Fail("open lock file");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) Fail("flock");
}

}  // namespace

int main(int argc, char** argv) {
    bool lock = true, window = true, pid = true, netName = true, framed = false;
    std::string caption = "Quorvel", windowClass = "TInstanceManager";
    long namedPid = ::getpid();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--no-lock") lock = false;
        else if (a == "--no-window") window = false;
        else if (a == "--no-pid") pid = false;
        else if (a == "--wm-name-only") netName = false;
        else if (a == "--framed") framed = true;
        else if (a == "--caption") caption = value, ++i;
        else if (a == "--class") windowClass = value, ++i;
        else if (a == "--pid") namedPid = std::strtol(value, nullptr, 10), ++i;
        else {
            std::fprintf(stderr, "backup stand-in: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (lock) HoldLock();

    Display* display = nullptr;
    if (window) {
        display = XOpenDisplay(nullptr);
        if (!display) Fail("XOpenDisplay");
        const Window root = DefaultRootWindow(display);
        const Window parent = framed ? XCreateSimpleWindow(display, root, 40, 40, 320, 220, 0, 0, 0) : root;
        const Window w = XCreateSimpleWindow(display, parent, framed ? 0 : 40, framed ? 20 : 40, 300, 200, 0, 0, 0);
        std::string name = "quorvel";
        XClassHint hint {name.data(), windowClass.data()};
        XSetClassHint(display, w, &hint);
        XStoreName(display, w, caption.c_str());
        if (netName)
            XChangeProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False),
                            XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
        if (pid)
            XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&namedPid), 1);
        XMapWindow(display, w);
        if (framed) XMapWindow(display, parent);
        XSync(display, False);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Pumps messages until killed.
    for (;;) {
        if (display) {
            XEvent event;
            XNextEvent(display, &event);
        } else {
            ::pause();
        }
    }
}
