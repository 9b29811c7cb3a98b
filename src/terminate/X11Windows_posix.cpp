// Plain Xlib: the search runs once, on the program's only thread.
#include "terminate/X11Windows_posix.h"

#include "core/CaseFold.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace qv::terminate {

namespace {

// Xlib's default handler ends the program on an error such as BadWindow. With this one the failing
// request just reports failure to its caller, which treats the window as having nothing to offer.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Frames of reparenting window managers hold the client one or two levels down.
constexpr int kFrameDepth = 2;

// The bytes of a property of 8-bit items of type `type`; nullopt when the window has none of that type.
std::optional<std::string> TextProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 16384 bytes are read and a longer text is cut
    // there.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after,
                           &data) != Success)
        return std::nullopt;
    std::optional<std::string> text;
    // A property of another type also gives Success, but with no items, so the type has to be
    // compared as well. An empty property of the right type yields an empty string, not nullopt.
    if (data && actualType == type && format == 8) text.emplace(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

// Latin-1 codes equal the Unicode code points, so those from 0x80 up become two bytes: 0xE9 gives
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string Latin1ToUtf8(const std::string& latin1) {
    std::string out;
    // Unsigned, because as a negative char a byte such as 0xE9 would pass the test for ASCII.
    for (const unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> WmName(Display* display, Window window) {
    XTextProperty name {};
    if (!XGetWMName(display, window, &name) || !name.value) return std::nullopt;
    std::optional<std::string> text;
    const std::string bytes(reinterpret_cast<const char*>(name.value), name.nitems);
    if (name.encoding == XA_STRING) {
        text = Latin1ToUtf8(bytes);
    } else if (name.encoding == XInternAtom(display, "UTF8_STRING", False)) {
        text = bytes;
    } else {
        char** list = nullptr;
        int count = 0;
        // Success is 0, a positive result counts characters that could not be converted, and
        // errors are negative; a partly converted title is still used. Only the first string of
        // the list is taken.
        if (Xutf8TextPropertyToTextList(display, &name, &list, &count) >= Success && list && count > 0)
            text = std::string(list[0]);
        if (list) XFreeStringList(list);
    }
    XFree(name.value);
    return text;
}

// Sets hasAnyClass only when the window has a WM_CLASS and otherwise leaves it alone, so the
// caller must start it at false.
bool HasClass(Display* display, Window window, const std::string& windowClass, bool* hasAnyClass) {
    XClassHint hint {};
    if (!XGetClassHint(display, window, &hint)) return false;
    *hasAnyClass = true;
    const bool match = hint.res_class && SameText(windowClass, hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
}

std::vector<Window> Children(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    // A window that has gone away simply has no children.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return out;
    // XQueryTree lists the lowest first.
    out.assign(children, children + count);
    // Turned round so that searches meet the topmost window first; ConfirmOwner relies on that
    // order when it reports on the first match.
    std::reverse(out.begin(), out.end());
    if (children) XFree(children);
    return out;
}

// The client window at or below a top-level window: the first one that has a WM_CLASS.
std::optional<Window> ClientWithClass(Display* display, Window window, const std::string& windowClass,
                                      int depth) {
    bool hasAnyClass = false;
    if (HasClass(display, window, windowClass, &hasAnyClass)) return window;
    // A window with some other class is a client itself, so nothing below it is searched. A
    // top-level window has depth 0, so windows at depth 2 are still examined but their children
    // are not.
    if (hasAnyClass || depth >= kFrameDepth) return std::nullopt;
    for (Window child : Children(display, window))
        if (auto client = ClientWithClass(display, child, windowClass, depth + 1)) return client;
    return std::nullopt;
}

}  // namespace

std::unique_ptr<TX11Display> TX11Display::Open(const char* name) {
    Display* display = XOpenDisplay(name);
    if (!display) return nullptr;
    // The handler holds for the whole process, not just this connection.
    XSetErrorHandler(IgnoreError);
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<TX11Display>(new TX11Display(display));
}

TX11Display::~TX11Display() { XCloseDisplay(FDisplay); }

std::optional<std::string> WindowTitle(Display* display, Window window) {
    // An empty _NET_WM_NAME still counts as a title; WM_NAME is read only when the property is
    // absent or has another type.
    if (auto name = TextProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                                 XInternAtom(display, "UTF8_STRING", False)))
        return name;
    return WmName(display, window);
}

pid_t WindowPid(Display* display, Window window) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &actualType, &format, &count, &after, &data) == Success &&
        data && actualType == XA_CARDINAL && format == 32 && count == 1) {
        // Xlib hands 32-bit items over as longs.
        const unsigned long value = *reinterpret_cast<const unsigned long*>(data);
        // Values that do not fit a positive pid_t become 0, which ConfirmOwner reports as no
        // process id.
        if (value > 0 && value <= 0x7FFFFFFF) pid = static_cast<pid_t>(value);
    }
    if (data) XFree(data);
    return pid;
}

std::vector<TX11Window> FindTopLevelWindows(Display* display, const std::string& windowClass,
                                            const std::string& title) {
    std::vector<TX11Window> found;
    for (Window top : Children(display, DefaultRootWindow(display))) {
        // Title and process number are read from the client found here, not from the frame around
        // it.
        const auto client = ClientWithClass(display, top, windowClass, 0);
        if (!client) continue;
        const auto name = WindowTitle(display, *client);
        if (!name || !SameText(*name, title)) continue;
        found.push_back(TX11Window {*client, *name, WindowPid(display, *client)});
    }
    return found;
}

}  // namespace qv::terminate
