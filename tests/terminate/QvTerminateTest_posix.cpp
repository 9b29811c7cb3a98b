// The real qvterminate against a stand-in for the backup program, on a private X server, with a runtime
// folder of the test's own for the lock.
// GoogleTest before the X11 headers, whose macros (None, Status) would break it.
#include <gtest/gtest.h>

#include "X11TestSupport_posix.h"
#include "terminate/InfoBox_posix.h"
#include "terminate/InstanceLock_posix.h"

#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace qv::terminate;
using namespace termtest;
using namespace std::chrono_literals;

namespace {

class QvTerminate : public ::testing::Test {
protected:
    void SetUp() override { EnsureXServer(); }

    // The environment of both programs: the test's runtime folder, English texts unless a test says otherwise.
    TEnv Env(TEnv more = {}) const {
        TEnv env {{"XDG_RUNTIME_DIR", FRuntime.Path()}, {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "en"}};
        // Assignment lets an entry of the caller replace a default: {"LANGUAGE", "de"} overwrites
        // "en", while the runtime folder and LC_ALL stay.
        for (auto& [name, value] : more) env[name] = value;
        return env;
    }

    std::unique_ptr<TChild> StartBackup(const std::vector<std::string>& options) {
        auto backup = std::make_unique<TChild>(QV_STANDIN_PATH, options, Env());
        EXPECT_TRUE(backup->WaitForLine("ready")) << backup->Err();
        return backup;
    }

    // Returns without waiting for anything. The caller decides whether to look for a box or for
    // the end of the process.
    std::unique_ptr<TChild> StartTerminate(TEnv more = {}) {
        return std::make_unique<TChild>(QV_TERMINATE_PATH, std::vector<std::string> {}, Env(std::move(more)));
    }

    bool LockIsFree() const {
        // The probe keeps no lock, so this question does not disturb programs started afterwards.
        // A leftover file that nobody locks counts as free.
        return ProbeInstanceLock(InstanceLockLocation(FRuntime.Path().c_str(), "/unused", ::getuid())).State ==
               ELockState::Free;
    }

    // The error box qvterminate shows, answered with Enter; then its empty main window, closed.
    void AnswerErrorBox(TChild& terminate, bool expectMainWindow = true) {
        const auto box = WaitForWindow(FUser, kBoxClass, "Quorvel");
        ASSERT_TRUE(box) << "no error box; stderr: " << terminate.Err();
        // A key goes to the window with the focus, so pressing Enter any earlier could miss the
        // box.
        ASSERT_TRUE(WaitForFocus(FUser, *box));
        // Still running after 300 ms without any input shows that the box has no short time limit,
        // unlike the notice of a successful run.
        EXPECT_FALSE(terminate.WaitForEnd(300ms)) << "the error box did not wait for the user";
        PressKey(FUser, XK_Return);
        // The main window follows only the system error. After a refusal to kill, the callers pass
        // false and the program must end as soon as the box is answered.
        if (expectMainWindow) {
            const auto main = WaitForWindow(FUser, kMainWindowClass, "Quorvel");
            ASSERT_TRUE(main) << "the empty main window did not stay";
            EXPECT_FALSE(terminate.WaitForEnd(200ms));
            RequestClose(FUser, *main);
        }
        ASSERT_TRUE(terminate.WaitForEnd());
    }

    qvtest::TempDir FRuntime;
    // The test's own connection to the display, through which it finds windows, waits for focus
    // and sends keys in place of a user.
    TTestDisplay FUser;
};

// WTERMSIG has a meaning only when WIFSIGNALED holds, so the order of the two matters.
bool KilledBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
// A process ended by a signal gives -1, which no exit code can equal, so a crash cannot pass for
// an expected code.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

TEST_F(QvTerminate, NoInstanceEndsAtOnceWithoutDisplayOrFile) {
    // No DISPLAY at all: the program does not even look for windows when the lock is free.
    for (const bool staleLockFile : {false, true}) {
        if (staleLockFile) qvtest::WriteText(FRuntime / "Quorvel.lock", "");
        auto terminate = StartTerminate({{"DISPLAY", kUnset}});
        ASSERT_TRUE(terminate->WaitForEnd());
        EXPECT_EQ(ExitCode(terminate->WaitStatus()), 0);
        EXPECT_EQ(terminate->Err(), "");
        // One comparison covers both rounds: in the first no file may appear, in the second the
        // stale file must still be there.
        EXPECT_EQ(qvtest::Exists(FRuntime / "Quorvel.lock"), staleLockFile) << "a lock file was created";
        EXPECT_TRUE(LockIsFree());
    }
}

TEST_F(QvTerminate, RunningInstanceIsToldThenKilled) {
    for (const char* key : {"Return", "timeout"}) {
        auto backup = StartBackup({});
        auto terminate = StartTerminate();
        const auto box = WaitForWindow(FUser, kBoxClass, "Quorvel");
        ASSERT_TRUE(box) << terminate->Err();
        // The box is up at this point and nobody has answered it, so the kill must not have
        // happened yet.
        EXPECT_TRUE(backup->Running()) << "ended before the notice";
        // Taken after the box was found, which is a little later than it opened. The limit of 1500
        // ms below allows for time lost that way.
        const auto start = std::chrono::steady_clock::now();
        if (std::string(key) == "Return") {
            ASSERT_TRUE(WaitForFocus(FUser, *box));
            PressKey(FUser, XK_Return);
        }
        ASSERT_TRUE(terminate->WaitForEnd()) << key;
        if (std::string(key) == "timeout") {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms) << "the notice closed before its time";
        }
        EXPECT_EQ(ExitCode(terminate->WaitStatus()), 0) << terminate->Err();
        EXPECT_EQ(terminate->Err(), "");
        ASSERT_TRUE(backup->WaitForEnd());
        EXPECT_TRUE(KilledBySigkill(backup->WaitStatus())) << "status " << backup->WaitStatus();
        EXPECT_TRUE(LockIsFree());
    }
}

TEST_F(QvTerminate, WindowInsideAFrameIsFound) {
    auto backup = StartBackup({"--framed"});
    auto terminate = StartTerminate();
    const auto box = WaitForWindow(FUser, kBoxClass, "Quorvel");
    ASSERT_TRUE(box) << terminate->Err();
    ASSERT_TRUE(WaitForFocus(FUser, *box));
    // Escape here, where other cases press Enter: closing the notice this way does not call off
    // the kill.
    PressKey(FUser, XK_Escape);
    ASSERT_TRUE(terminate->WaitForEnd());
    ASSERT_TRUE(backup->WaitForEnd());
    EXPECT_TRUE(KilledBySigkill(backup->WaitStatus()));
}

TEST_F(QvTerminate, HeldLockWithoutTheWindowShowsTheSystemErrorAndWaits) {
    // Three near misses: no window at all, the right class with another title, and the right title
    // with another class. Each must count as not found, so both class and title have to match.
    for (const auto& options : std::vector<std::vector<std::string>> {{"--no-window"}, {"--caption", "Quorvel 2"},
                                                                     {"--class", "TApplication"}}) {
        auto backup = StartBackup(options);
        auto terminate = StartTerminate();
        AnswerErrorBox(*terminate);
        EXPECT_EQ(ExitCode(terminate->WaitStatus()), 1) << options[0];
        EXPECT_EQ(terminate->Err(), "A call to an OS function failed\n") << options[0];
        // The lock has a holder in each round, but without the matching window it must be left
        // alive.
        EXPECT_TRUE(backup->Running()) << options[0];
    }
}

TEST_F(QvTerminate, KeepsNoLockWhileItsBoxIsOpen) {
    auto backup = StartBackup({"--no-window"});
    auto terminate = StartTerminate();
    const auto box = WaitForWindow(FUser, kBoxClass, "Quorvel");
    ASSERT_TRUE(box);
    // The backup program ends while the user still reads the error: a new one must be able to start.
    ::kill(backup->Pid(), SIGKILL);
    // The lock goes when the process ends, not when the signal is sent, so the check below needs
    // this wait.
    ASSERT_TRUE(backup->WaitForEnd());
    EXPECT_TRUE(LockIsFree());
    // The box is still open here. If qvterminate had kept a descriptor with the lock, the probe
    // above would have found it held.
    auto next = StartBackup({"--no-window"});
    EXPECT_TRUE(next->Running());
    ASSERT_TRUE(WaitForFocus(FUser, *box));
    PressKey(FUser, XK_Return);
    const auto main = WaitForWindow(FUser, kMainWindowClass, "Quorvel");
    ASSERT_TRUE(main);
    RequestClose(FUser, *main);
    ASSERT_TRUE(terminate->WaitForEnd());
}

TEST_F(QvTerminate, ProcessThatCannotBeConfirmedIsNotKilled) {
    // A process of the test's own, alive for the whole case, that a window can name falsely.
    TChild bystander("/bin/sleep", {"60"});
    const std::string bystanderPid = std::to_string(bystander.Pid());
    struct Case {
        std::vector<std::string> Options;
        std::string Told;
    } cases[] = {
        {{"--no-pid"}, "Quorvel was not terminated: its window does not say which process it belongs to.\n"},
        {{"--pid", bystanderPid},
         "Quorvel was not terminated: the process of its window (" + bystanderPid +
             ") does not hold the instance lock.\n"},
    };
    for (const Case& c : cases) {
        auto backup = StartBackup(c.Options);
        auto terminate = StartTerminate();
        // False, because these refusals end the program right after the box, with no main window.
        AnswerErrorBox(*terminate, false);
        EXPECT_EQ(ExitCode(terminate->WaitStatus()), 1);
        EXPECT_EQ(terminate->Err(), c.Told);
        // Neither process may be hurt: not the holder of the lock, though it owns the window, and
        // not the bystander, though the window names it in the second case.
        EXPECT_TRUE(backup->Running());
        EXPECT_TRUE(bystander.Running());
    }
}

TEST_F(QvTerminate, WindowOfAProcessWithoutTheLockIsNotTrusted) {
    // The lock is held by one process, the window shown by another.
    auto holder = StartBackup({"--no-window"});
    // Its window names a real process, but that one has no lock, while the holder shows no window.
    // Each half of the evidence exists, only not in the same process.
    auto shower = StartBackup({"--no-lock"});
    auto terminate = StartTerminate();
    AnswerErrorBox(*terminate, false);
    EXPECT_EQ(ExitCode(terminate->WaitStatus()), 1);
    // The number is searched for with its brackets, so 123 cannot match inside 1234. It must be
    // the process of the window, not the holder.
    EXPECT_NE(terminate->Err().find("(" + std::to_string(shower->Pid()) + ") does not hold"), std::string::npos)
        << terminate->Err();
    EXPECT_TRUE(holder->Running());
    EXPECT_TRUE(shower->Running());
}

TEST_F(QvTerminate, SpeaksTheChosenLanguage) {
    auto backup = StartBackup({"--no-pid"});
    // Only LANGUAGE differs from the other tests. LC_ALL stays C.UTF-8, so the German text must be
    // chosen from LANGUAGE.
    auto terminate = StartTerminate({{"LANGUAGE", "de"}});
    AnswerErrorBox(*terminate, false);
    EXPECT_EQ(terminate->Err(), "Quorvel wurde nicht beendet: Sein Fenster nennt den Prozess nicht, zu dem es gehört.\n");
}

TEST_F(QvTerminate, HelpVersionAndUsage) {
    auto help = std::make_unique<TChild>(QV_TERMINATE_PATH, std::vector<std::string> {"--help"}, Env());
    ASSERT_TRUE(help->WaitForEnd());
    EXPECT_EQ(ExitCode(help->WaitStatus()), 0);
    EXPECT_NE(help->Out().find("SIGKILL"), std::string::npos);
    EXPECT_NE(help->Out().find("exit code 4"), std::string::npos);

    auto version = std::make_unique<TChild>(QV_TERMINATE_PATH, std::vector<std::string> {"--version"}, Env());
    ASSERT_TRUE(version->WaitForEnd());
    EXPECT_EQ(ExitCode(version->WaitStatus()), 0);
    EXPECT_EQ(version->Out(), "qvterminate " QV_PROJECT_VERSION "\n");

    auto wrong = std::make_unique<TChild>(QV_TERMINATE_PATH, std::vector<std::string> {"/force"}, Env());
    ASSERT_TRUE(wrong->WaitForEnd());
    EXPECT_EQ(ExitCode(wrong->WaitStatus()), 2);
    EXPECT_NE(wrong->Err().find("/force"), std::string::npos);
}
