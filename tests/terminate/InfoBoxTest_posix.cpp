// The message boxes and the main window, driven through a private X server as a user would: keys through
// XTEST, a mouse click on OK, and the window manager's close request.
// GoogleTest before the X11 headers, whose macros (None, Status) would break it.
#include <gtest/gtest.h>

#include "terminate/InfoBox_posix.h"

#include "X11TestSupport_posix.h"

#include <X11/keysym.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace qv::terminate;
using namespace termtest;
using namespace std::chrono_literals;

namespace {

// Long enough that a box which closes has been closed by the test, not by its timeout.
constexpr int kLongTimeout = 60;

// Runs a box in a child process with its own connection, as the program runs it, while the test plays
// the user. A process, not a thread: Xft keeps per-display state that is not safe across threads.
class TBoxInChild {
public:
    TBoxInChild(EBoxIcon icon, const std::string& title, const std::string& message, int timeoutSeconds) {
        EnsureXServer();
        FStart = std::chrono::steady_clock::now();
        FPid = ::fork();
        if (FPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            TTestDisplay display;
            ::_exit(ShowMessageBox(display, icon, title, message, timeoutSeconds, "OK"));
        }
    }
    ~TBoxInChild() {
        if (FPid > 0 && !FDone) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TBoxInChild(const TBoxInChild&) = delete;
    TBoxInChild& operator=(const TBoxInChild&) = delete;

    // Waits until the box has returned; false when it is still open after `patience`.
    bool WaitForResult(std::chrono::milliseconds patience = kPatience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!FDone) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FDone = true;
                FElapsed = std::chrono::steady_clock::now() - FStart;
                FResult = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(10ms);
        }
        return FDone;
    }
    int Result() const { return FResult; }
    std::chrono::steady_clock::duration Elapsed() const { return FElapsed; }

private:
    pid_t FPid = -1;
    bool FDone = false;
    int FResult = 0;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::duration FElapsed {};
};

// Waits for the child to end; false when it still runs after `patience`.
bool WaitUntilGone(pid_t pid, std::chrono::milliseconds patience = kPatience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (::waitpid(pid, nullptr, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The box, once it is on the screen and has the keyboard.
Window ReadyBox(Display* display, const std::string& title = "Quorvel") {
    const auto box = WaitForWindow(display, kBoxClass, title);
    EXPECT_TRUE(box) << "no box appeared";
    if (!box) return 0;
    EXPECT_TRUE(WaitForFocus(display, *box)) << "the box did not take the keyboard";
    return *box;
}

}  // namespace

TEST(InfoBoxTimed, ClosesItselfAfterItsTimeCentredAndOnTop) {
    TTestDisplay user;
    TBoxInChild box(EBoxIcon::Information, "Quorvel", "Quorvel is terminated!", 2);
    const Window w = ReadyBox(user);
    ASSERT_NE(w, 0u);

    const TGeometry at = GeometryOf(user, w);
    const int screenWidth = DisplayWidth(user.Get(), DefaultScreen(user.Get()));
    const int screenHeight = DisplayHeight(user.Get(), DefaultScreen(user.Get()));
    EXPECT_NEAR(at.X + at.Width / 2, screenWidth / 2, 1);
    EXPECT_NEAR(at.Y + at.Height / 2, screenHeight / 2, 1);
    const auto states = WindowStates(user, w);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());

    ASSERT_TRUE(box.WaitForResult());
    EXPECT_EQ(box.Result(), kResultOk);
    EXPECT_GE(box.Elapsed(), 1900ms) << "closed before its time";
}

TEST(InfoBoxTimed, KeysCloseItWithOk) {
    for (const unsigned long key : {XK_Return, XK_KP_Enter, XK_space, XK_Escape}) {
        TTestDisplay user;
        TBoxInChild box(EBoxIcon::Information, "Quorvel", "Quorvel is terminated!", kLongTimeout);
        const Window w = ReadyBox(user);
        ASSERT_NE(w, 0u);
        PressKey(user, key);
        ASSERT_TRUE(box.WaitForResult()) << XKeysymToString(key) << " did not close the box";
        EXPECT_EQ(box.Result(), kResultOk);
    }
}

TEST(InfoBoxTimed, OtherKeysLeaveItOpen) {
    TTestDisplay user;
    TBoxInChild box(EBoxIcon::Information, "Quorvel", "Quorvel is terminated!", kLongTimeout);
    const Window w = ReadyBox(user);
    ASSERT_NE(w, 0u);
    PressKey(user, XK_a);
    PressKey(user, XK_Tab);
    EXPECT_FALSE(box.WaitForResult(300ms));
    PressKey(user, XK_Return);
    ASSERT_TRUE(box.WaitForResult());
}

TEST(InfoBoxTimed, ClickOnOkClosesItAndClickBesideDoesNot) {
    TTestDisplay user;
    TBoxInChild box(EBoxIcon::Information, "Quorvel", "Quorvel is terminated!", kLongTimeout);
    const Window w = ReadyBox(user);
    ASSERT_NE(w, 0u);
    const TGeometry at = GeometryOf(user, w);
    Click(user, w, 5, 5);
    EXPECT_FALSE(box.WaitForResult(300ms));
    // OK sits centred at the bottom, above a margin.
    Click(user, w, at.Width / 2, at.Height - 25);
    ASSERT_TRUE(box.WaitForResult());
    EXPECT_EQ(box.Result(), kResultOk);
}

TEST(InfoBoxTimed, CloseButtonOfTheWindowManagerGivesCancel) {
    TTestDisplay user;
    TBoxInChild box(EBoxIcon::Information, "Quorvel", "Quorvel is terminated!", kLongTimeout);
    const Window w = ReadyBox(user);
    ASSERT_NE(w, 0u);
    RequestClose(user, w);
    ASSERT_TRUE(box.WaitForResult());
    EXPECT_EQ(box.Result(), kResultCancel);
}

TEST(ErrorBox, WaitsForTheUserAndFitsItsText) {
    TTestDisplay user;
    TBoxInChild one(EBoxIcon::Error, "Quorvel", "A call to an OS function failed", 0);
    const Window w = ReadyBox(user);
    ASSERT_NE(w, 0u);
    const TGeometry small = GeometryOf(user, w);
    EXPECT_FALSE(one.WaitForResult(2500ms)) << "an error box without a timeout closed by itself";
    PressKey(user, XK_Return);
    ASSERT_TRUE(one.WaitForResult());

    TBoxInChild three(EBoxIcon::Error, "Quorvel",
                       "System Error.  Code: 13.\nPermission denied\nand a third line that is rather longer than the others",
                       0);
    const Window big = ReadyBox(user);
    ASSERT_NE(big, 0u);
    const TGeometry large = GeometryOf(user, big);
    EXPECT_GT(large.Height, small.Height);
    EXPECT_GT(large.Width, small.Width);
    PressKey(user, XK_Escape);
    ASSERT_TRUE(three.WaitForResult());

    // A long line is broken between words, so the box stays within 5/8 of the screen's width.
    std::string words;
    for (int i = 0; i < 80; ++i) words += "terminated ";
    TBoxInChild wrapped(EBoxIcon::Error, "Quorvel", words, 0);
    const Window wide = ReadyBox(user);
    ASSERT_NE(wide, 0u);
    const TGeometry broken = GeometryOf(user, wide);
    EXPECT_LE(broken.Width, DisplayWidth(user.Get(), DefaultScreen(user.Get())) * 5 / 8 + 30);
    EXPECT_GT(broken.Height, large.Height);
    PressKey(user, XK_Return);
    ASSERT_TRUE(wrapped.WaitForResult());
}

TEST(MainWindow, EmptyAtTheTopLeftUntilClosed) {
    TTestDisplay user;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        TTestDisplay display;
        ShowMainWindowUntilClosed(display, "Quorvel");
        ::_exit(0);
    }
    const auto w = WaitForWindow(user, kMainWindowClass, "Quorvel");
    EXPECT_TRUE(w);
    if (w) {
        const TGeometry at = GeometryOf(user, *w);
        EXPECT_EQ(at.X, 0);
        EXPECT_EQ(at.Y, 0);
        EXPECT_EQ(at.Width, kMainWindowWidth);
        EXPECT_EQ(at.Height, kMainWindowHeight);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "closed without being asked";
        RequestClose(user, *w);
    }
    const bool closed = WaitUntilGone(pid);
    if (!closed) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(closed);
}
