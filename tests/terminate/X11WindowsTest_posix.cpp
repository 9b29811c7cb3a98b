// Looking for the instance-manager window among real windows of a private X server.
// GoogleTest before the X11 headers, whose macros (None, Status) would break it.
#include <gtest/gtest.h>

#include "terminate/X11Windows_posix.h"

#include "X11TestSupport_posix.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

using namespace qv::terminate;
using termtest::TTestDisplay;

namespace {

// The defaults describe a window that the search must find, so a case names only the fields in
// which it differs.
struct TWindowSpec {
    const char* Class = "TInstanceManager";
    const char* Instance = "quorvel";
    const char* WmName = "Quorvel";   // nullptr: none
    const char* NetName = "Quorvel";  // nullptr: none
    // A long, because Xlib takes the data of a format 32 property as longs, whatever their size.
    long Pid = 4242;                  // 0: no _NET_WM_PID
    bool Framed = false;              // inside a frame window without a class, as a window manager puts it
    bool Mapped = true;
    bool InsideAnApp = false;         // a child of another program's top-level window
};

// Makes the window on its own connection, as another program would.
Window Make(Display* display, const TWindowSpec& spec) {
    // Returns the inner window, never the frame or the other program's window around it, as that
    // is the one the search should report.
    const Window root = DefaultRootWindow(display);
    Window parent = root;
    if (spec.Framed) parent = XCreateSimpleWindow(display, root, 10, 10, 220, 120, 0, 0, 0);
    if (spec.InsideAnApp) {
        parent = XCreateSimpleWindow(display, root, 10, 10, 220, 120, 0, 0, 0);
        // XClassHint wants writable strings, hence the copies; the instance name comes first and
        // the class second.
        std::string name = "other", klass = "OtherApp";
        XClassHint hint {name.data(), klass.data()};
        XSetClassHint(display, parent, &hint);
        XStoreName(display, parent, "Other");
    }
    // The offset of 20 leaves a strip at the top of a frame, where a title bar would be.
    const Window w = XCreateSimpleWindow(display, parent, 0, 20, 200, 100, 0, 0, 0);
    std::string name = spec.Instance, klass = spec.Class;
    XClassHint hint {name.data(), klass.data()};
    XSetClassHint(display, w, &hint);
    if (spec.WmName) XStoreName(display, w, spec.WmName);
    if (spec.NetName)
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False),
                        8, PropModeReplace, reinterpret_cast<const unsigned char*>(spec.NetName),
                        static_cast<int>(std::strlen(spec.NetName)));
    if (spec.Pid)
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&spec.Pid), 1);
    if (spec.Mapped) XMapWindow(display, w);
    // The parent is mapped even if the window itself is to stay hidden.
    if (parent != root) XMapWindow(display, parent);
    // Requests wait in this connection's buffer; without the sync a search on another connection
    // could miss the window.
    XSync(display, False);
    return w;
}

}  // namespace

TEST(FindTopLevelWindows, MatchesClassAndTitleOnly) {
    struct Case {
        const char* What;
        TWindowSpec Spec;
        bool Found;
    } cases[] = {
        {"class, both names, process", {}, true},
        {"WM_NAME only", {.NetName = nullptr}, true},
        {"_NET_WM_NAME only", {.WmName = nullptr}, true},
        {"_NET_WM_NAME goes before WM_NAME", {.WmName = "Something else"}, true},
        {"_NET_WM_NAME says another title", {.NetName = "Quorvel backup"}, false},
        {"letters in another case, as FindWindowW", {.Class = "tinstancemanager", .WmName = "QUORVEL", .NetName = nullptr},
         true},
        {"another caption", {.WmName = "Quorvel 2", .NetName = "Quorvel 2"}, false},
        {"no title", {.WmName = nullptr, .NetName = nullptr}, false},
        {"another class", {.Class = "TApplication"}, false},
        {"the class name as instance name only", {.Class = "Other", .Instance = "TInstanceManager"}, false},
        {"no _NET_WM_PID", {.Pid = 0}, true},
        {"inside a window manager's frame", {.Framed = true}, true},
        {"not mapped (hidden)", {.Mapped = false}, true},
        {"a child window of another program", {.InsideAnApp = true}, false},
    };
    // All cases share one server, so a window left over from one would be counted in the next. The
    // window is destroyed at the end of each turn, and a parent made around it goes when the
    // owner's connection closes.
    for (const Case& c : cases) {
        TTestDisplay owner, finder;
        const Window w = Make(owner, c.Spec);
        const auto found = FindTopLevelWindows(finder, "TInstanceManager", "Quorvel");
        if (!c.Found) {
            EXPECT_TRUE(found.empty()) << c.What;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.What;
            EXPECT_EQ(found[0].Id, w) << c.What;
            // For the case without _NET_WM_PID this expects 0, the value that stands for an
            // unknown process.
            EXPECT_EQ(found[0].Pid, c.Spec.Pid) << c.What;
        }
        XDestroyWindow(owner, w);
    }
}

// A new window is stacked above its siblings, so the one made second, with process 2, has to come
// first.
TEST(FindTopLevelWindows, TopmostFirstAndGoneWithItsOwner) {
    TTestDisplay finder;
    Window lower = 0, upper = 0;
    {
        TTestDisplay owner;
        lower = Make(owner, {.Pid = 1});
        upper = Make(owner, {.Pid = 2});
        const auto found = FindTopLevelWindows(finder, "TInstanceManager", "Quorvel");
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].Id, upper);
        EXPECT_EQ(found[1].Id, lower);
        EXPECT_EQ(WindowTitle(finder, upper).value_or(""), "Quorvel");
        EXPECT_EQ(WindowPid(finder, upper), 2);
    }
    // The owner's connection closed: its windows are gone, and asking about them is no error that ends
    // the program.
    EXPECT_TRUE(FindTopLevelWindows(finder, "TInstanceManager", "Quorvel").empty());
    // A window that is gone gives no title at all, which differs from an empty one, and process 0.
    EXPECT_FALSE(WindowTitle(finder, upper));
    EXPECT_EQ(WindowPid(finder, upper), 0);
}

TEST(WindowTitle, ReadsUtf8AndLatin1Titles) {
    TTestDisplay owner, finder;
    // The dash does not exist in Latin-1, so this title comes back whole only if it is read as
    // UTF-8.
    const char* title = "Quorvel – Sicherung für Ärzte";
    const Window utf8 = Make(owner, {.WmName = nullptr, .NetName = title});
    EXPECT_EQ(WindowTitle(finder, utf8).value_or(""), title);
    EXPECT_EQ(FindTopLevelWindows(finder, "TInstanceManager", title).size(), 1u);
    // XStoreName writes the bytes as they are, typed STRING: Latin-1.
    const Window latin1 = Make(owner, {.WmName = "Qu\xF6rvel", .NetName = nullptr});
    // The single byte 0xF6 has to come back as the two UTF-8 bytes 0xC3 0xB6.
    EXPECT_EQ(WindowTitle(finder, latin1).value_or(""), "Quörvel");
}
