#pragma once
// The X11 side of finding the backup program: top-level windows by class and title, and the process a
// window names.
#include <X11/Xlib.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::terminate {

// A connection to an X server, closed when the object goes. Once one has been opened, X errors (such as
// a window that goes away while it is looked at) are ignored instead of ending the program.
class TX11Display {
public:
    // nullptr: the display that DISPLAY names. nullptr result when it cannot be opened.
    static std::unique_ptr<TX11Display> Open(const char* name = nullptr);
    ~TX11Display();
    TX11Display(const TX11Display&) = delete;
    TX11Display& operator=(const TX11Display&) = delete;

    Display* Get() const { return FDisplay; }

private:
    explicit TX11Display(Display* display) : FDisplay(display) {}
    Display* FDisplay;
};

struct TX11Window {
    Window Id = 0;
    std::string Title;  // UTF-8
    pid_t Pid = 0;      // from _NET_WM_PID; 0 when the window names no process
};

// The client windows among the top-level windows (looked for inside a window manager's frame too) whose
// WM_CLASS class is `windowClass` and whose title is `title`, the topmost first. As with FindWindowW,
// letters match in either case.
std::vector<TX11Window> FindTopLevelWindows(Display* display, const std::string& windowClass,
                                            const std::string& title);

// A window's title: _NET_WM_NAME, or WM_NAME when it has none (as window managers show it), in UTF-8.
// nullopt when it has neither or is gone.
std::optional<std::string> WindowTitle(Display* display, Window window);

// The process a window names in _NET_WM_PID; 0 when it names none.
pid_t WindowPid(Display* display, Window window);

}  // namespace qv::terminate
