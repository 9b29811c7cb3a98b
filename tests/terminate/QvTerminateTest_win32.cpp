// qvterminate.exe against a stand-in for the backup program (run under wine on Linux). The named mutex
// and the window list belong to the whole session, so these tests run one at a time (RESOURCE_LOCK).
#include <gtest/gtest.h>

#include "terminate/InfoBox_win32.h"
#include "terminate/Terminator.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace qv::terminate;
using namespace std::chrono_literals;

namespace {

// An upper limit and not a delay: the waits return as soon as their condition holds, so a generous
// value costs time only when a test fails.
constexpr auto kPatience = 15s;

template <typename TCondition>
bool WaitUntil(std::chrono::milliseconds patience, TCondition condition) {
    // The condition is tested before the clock in each round. It therefore runs at least once even
    // with a patience of zero, and a condition that comes true during the last sleep still counts.
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A program that lies beside the test program.
std::wstring Beside(const std::wstring& name) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// A child process, ended when the object goes if it still runs. `environment` is set for it alone.
class TProcess {
public:
    TProcess(const std::wstring& program, const std::wstring& arguments,
             const std::vector<std::pair<std::wstring, std::wstring>>& environment = {}) {
        // CreateProcessW gets no environment block below, so the child inherits that of the test
        // process. The values are set there for the moment of the start, and the old ones are kept
        // here to be put back.
        std::vector<std::pair<std::wstring, std::wstring>> saved;
        for (const auto& [name, value] : environment) {
            wchar_t old[256] = {};
            const DWORD n = GetEnvironmentVariableW(name.c_str(), old, 256);
            // A length of 0 stands for a variable that was not set. The marker \x01 records this,
            // so that restoring removes the variable instead of leaving it with a value.
            saved.emplace_back(name, n ? old : L"\x01");
            SetEnvironmentVariableW(name.c_str(), value.c_str());
        }
        // CreateProcessW may write into the command line, so it needs a buffer of its own and not
        // a literal. The quotes keep a program path with spaces together as the first argument.
        std::wstring line = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info {};
        EXPECT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &info))
            << "cannot start " << Narrow(program) << ": " << GetLastError();
        // The child has its own copy of the environment by now, so this does not reach it. A null
        // value deletes the variable.
        for (const auto& [name, value] : saved)
            SetEnvironmentVariableW(name.c_str(), value == L"\x01" ? nullptr : value.c_str());
        FProcess = info.hProcess;
        FPid = info.dwProcessId;
        // Only the process handle is kept. It makes waiting and reading the exit code possible
        // even after the process has ended.
        if (info.hThread) CloseHandle(info.hThread);
    }
    ~TProcess() {
        if (!FProcess) return;
        if (Running()) {
            // The code 99 differs from the 0, 1 and 4 that the tests expect, so an end forced from
            // here cannot be mistaken for one of those.
            TerminateProcess(FProcess, 99);
            // TerminateProcess returns before the process is gone. Without the wait, its mutex
            // could still exist when the next test checks for it.
            WaitForSingleObject(FProcess, 5000);
        }
        CloseHandle(FProcess);
    }
    // The object owns the handle, and a copy would close it a second time.
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    DWORD Pid() const { return FPid; }
    // A timeout of zero only asks for the state. A process that could not be started has no handle
    // and counts as not running.
    bool Running() const { return FProcess && WaitForSingleObject(FProcess, 0) == WAIT_TIMEOUT; }
    bool WaitForEnd(std::chrono::milliseconds patience = kPatience) const {
        return FProcess && WaitForSingleObject(FProcess, static_cast<DWORD>(patience.count())) == WAIT_OBJECT_0;
    }
    // Has a meaning only after the end: for a running process, Windows reports STILL_ACTIVE (259)
    // as the code.
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(FProcess, &code);
        return code;
    }
    // Waits as well, so that callers may check the mutex straight afterwards.
    void Kill() { TerminateProcess(FProcess, 99), WaitForEnd(); }

private:
    HANDLE FProcess = nullptr;
    DWORD FPid = 0;
};

HWND WaitForWindow(const wchar_t* windowClass, const wchar_t* title, std::chrono::milliseconds patience = kPatience) {
    HWND found = nullptr;
    WaitUntil(patience, [&] {
        found = FindWindowW(windowClass, title);
        // FindWindowW also returns hidden windows, so finding one is not enough.
        return found && IsWindowVisible(found);
    });
    // When the patience runs out, found may still hold a hidden window, hence the second look
    // before it is returned.
    return found && IsWindowVisible(found) ? found : nullptr;
}

// The message box of the system: its text, and its OK button pressed as a user would.
std::string BoxText(HWND box) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the text of a message box is its static control 0xFFFF
    return Narrow(text);
}
// Posting returns at once, while sending would block the test until the other program had dealt
// with the click.
void PressOk(HWND box) { PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0); }

// Waits for the box of this title and checks that it is centred on the work area and stays on top.
HWND WaitForBox(const wchar_t* title = L"Quorvel") {
    // #32770 is the window class of system dialogs, message boxes included. The title is what
    // tells this box from others.
    const HWND box = WaitForWindow(L"#32770", title);
    EXPECT_TRUE(box) << "no message box appeared";
    if (!box) return nullptr;
    RECT area {}, at {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The box may be visible before it has reached its place, so the position is polled. The sums
    // are twice the centres, which avoids rounding: a box from 810 to 1110 on an area from 0 to
    // 1920 gives 1920 on both sides. A difference of 2 is thus one pixel.
    WaitUntil(2s, [&] {
        GetWindowRect(box, &at);
        return std::abs((at.left + at.right) - (area.left + area.right)) <= 2;
    });
    EXPECT_NEAR((at.left + at.right) / 2, (area.left + area.right) / 2, 1) << "not centred";
    EXPECT_NEAR((at.top + at.bottom) / 2, (area.top + area.bottom) / 2, 1) << "not centred";
    EXPECT_TRUE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) << "not on top";
    return box;
}

bool MutexExists() {
    // OpenMutexW creates nothing, and the handle is closed at once, because an open handle would
    // itself keep the mutex in being and spoil later checks.
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Quorvel");
    if (mutex) CloseHandle(mutex);
    return mutex != nullptr;
}

class QvTerminateWin : public ::testing::Test {
protected:
    void SetUp() override {
        // English unless a test asks otherwise, whatever the machine's language.
        SetEnvironmentVariableW(L"LANGUAGE", L"en");
        // A failed ASSERT in SetUp keeps the test body from running, so a foreign instance on this
        // session is not terminated by the tests.
        ASSERT_FALSE(MutexExists()) << "a backup program (or a stand-in) is running already";
    }

    std::unique_ptr<TProcess> StartBackup(const std::wstring& options = L"") {
        auto backup = std::make_unique<TProcess>(Beside(L"qv_backup_standin.exe"), options);
        EXPECT_TRUE(WaitUntil(kPatience, [&] { return MutexExists() || !backup->Running(); }));
        EXPECT_TRUE(backup->Running()) << "the stand-in ended with " << backup->ExitCode();
        return backup;
    }
    std::unique_ptr<TProcess> StartTerminate(const std::vector<std::pair<std::wstring, std::wstring>>& env = {}) {
        return std::make_unique<TProcess>(Beside(L"qvterminate.exe"), L"", env);
    }
};

}  // namespace

TEST_F(QvTerminateWin, NoInstanceEndsAtOnceAndKeepsNoMutex) {
    auto terminate = StartTerminate();
    // A box or a window would wait for a user that never comes.
    ASSERT_TRUE(terminate->WaitForEnd()) << "qvterminate waits for something";
    // Code 0 without an instance: having nothing to end counts as success.
    EXPECT_EQ(terminate->ExitCode(), 0u);
    EXPECT_FALSE(MutexExists());
}

TEST_F(QvTerminateWin, RunningInstanceIsToldThenEndedWithExitCode4) {
    struct Case {
        const wchar_t* Options;
        bool PressOk;
    } cases[] = {{L"", true}, {L"", false}, {L"--hidden", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.Options) + (c.PressOk ? " OK" : " timeout"));
        auto backup = StartBackup(c.Options);
        auto terminate = StartTerminate();
        const HWND box = WaitForBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(BoxText(box), "Quorvel is terminated!");
        EXPECT_TRUE(backup->Running()) << "ended before the notice";
        // The clock starts once the box has been found and centred, so part of its time is already
        // gone. The limit of 1500 ms leaves room for that.
        const auto start = std::chrono::steady_clock::now();
        if (c.PressOk) PressOk(box);
        ASSERT_TRUE(backup->WaitForEnd());
        if (!c.PressOk) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms) << "the notice closed early";
        }
        EXPECT_EQ(backup->ExitCode(), 4u);
        ASSERT_TRUE(terminate->WaitForEnd());
        EXPECT_EQ(terminate->ExitCode(), 0u);
        // The test still has a handle to the ended process, but that keeps only the process object
        // alive, not the mutex the process had open.
        EXPECT_FALSE(MutexExists());
    }
}

TEST_F(QvTerminateWin, HeldMutexWithoutTheWindowShowsTheSystemErrorAndWaits) {
    // No window, a wrong title and a wrong class: as each is refused, the window must match in
    // both class and title.
    for (const wchar_t* options : {L"--no-window", L"--caption \"Quorvel 2\"", L"--class TApplication"}) {
        SCOPED_TRACE(Narrow(options));
        auto backup = StartBackup(options);
        auto terminate = StartTerminate();
        const HWND box = WaitForBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(BoxText(box), "A call to an OS function failed");
        EXPECT_FALSE(terminate->WaitForEnd(300ms)) << "the error box did not wait";
        PressOk(box);
        // Then the empty main window stays until the user closes it.
        const HWND main = WaitForWindow(L"THauptForm", L"Quorvel");
        ASSERT_TRUE(main) << "the main window did not stay";
        RECT client {}, frame {};
        GetClientRect(main, &client);
        GetWindowRect(main, &frame);
        // A client rectangle starts at 0,0, so right and bottom are its width and height. The
        // window rectangle is in screen coordinates, so its left and top give the position.
        EXPECT_EQ(client.right, 257);
        EXPECT_EQ(client.bottom, 140);
        EXPECT_EQ(frame.left, 0);
        EXPECT_EQ(frame.top, 0);
        EXPECT_FALSE(terminate->WaitForEnd(200ms));
        PostMessageW(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(terminate->WaitForEnd());
        EXPECT_EQ(terminate->ExitCode(), 1u);
        // An instance whose window was not found must survive the whole exchange.
        EXPECT_TRUE(backup->Running());
    }
}

TEST_F(QvTerminateWin, KeepsNoMutexWhileItsBoxIsOpen) {
    auto backup = StartBackup(L"--no-window");
    auto terminate = StartTerminate();
    const HWND box = WaitForBox();
    ASSERT_TRUE(box);
    // The backup program ends while the user still reads the error: a new one must be able to start.
    backup->Kill();
    EXPECT_FALSE(MutexExists()) << "qvterminate keeps the mutex in being";
    auto next = StartBackup(L"--no-window");
    EXPECT_TRUE(next->Running());
    // Ended before the box is answered, so that the rest of the test runs without an instance.
    next->Kill();
    PressOk(box);
    const HWND main = WaitForWindow(L"THauptForm", L"Quorvel");
    ASSERT_TRUE(main);
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(terminate->WaitForEnd());
}

TEST_F(QvTerminateWin, SpeaksTheChosenLanguage) {
    struct Case {
        const wchar_t* Language;
        const char* Notice;
    } cases[] = {{L"de", "Quorvel wird beendet!"}, {L"fr_CA", "Quorvel va être arrêté !"}, {L"sv", "Quorvel is terminated!"}};
    for (const Case& c : cases) {
        auto backup = StartBackup();
        auto terminate = StartTerminate({{L"LANGUAGE", c.Language}});
        const HWND box = WaitForBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(BoxText(box), c.Notice) << Narrow(c.Language);
        PressOk(box);
        ASSERT_TRUE(backup->WaitForEnd());
        ASSERT_TRUE(terminate->WaitForEnd());
    }
}

TEST(InstanceCheck, TheMutexIsGivenBackAtOnce) {
    {
        // The object is still alive when the mutex is looked for, so the check itself must give it
        // back and not leave that to the destructor.
        TInstanceSystem system;
        EXPECT_FALSE(system.CheckInstance().Running);
        EXPECT_FALSE(MutexExists()) << "the check kept the mutex";
    }
    auto backup = std::make_unique<TProcess>(Beside(L"qv_backup_standin.exe"), L"--no-window");
    ASSERT_TRUE(WaitUntil(kPatience, MutexExists));
    TInstanceSystem system;
    EXPECT_TRUE(system.CheckInstance().Running);
    backup->Kill();
    EXPECT_FALSE(MutexExists()) << "the check keeps the held mutex in being";
}

TEST(InfoBoxTimed, ClosesItselfAfterItsTimeOrOnOk) {
    for (const bool press : {false, true}) {
        // Only done is read while the thread runs, so it alone is atomic. result and elapsed are
        // read after join, which makes the writes of the thread visible.
        std::atomic<bool> done = false;
        int result = 0;
        std::chrono::steady_clock::duration elapsed {};
        // The message box blocks its caller until it closes, so it needs a thread of its own while
        // the test looks for it and presses OK.
        std::thread shown([&] {
            const auto start = std::chrono::steady_clock::now();
            // With OK to be pressed the limit is 60 seconds, far beyond the 15 of kPatience, so an
            // end in time can only come from the button. Without it, the box must close itself
            // after 2.
            result = ShowMessageBox(EBoxIcon::Information, "Quorvel test", "Quorvel is terminated!", press ? 60 : 2);
            elapsed = std::chrono::steady_clock::now() - start;
            done = true;
        });
        const HWND box = WaitForBox(L"Quorvel test");
        if (box && press) PressOk(box);
        const bool ended = WaitUntil(kPatience, [&] { return done.load(); });
        // Closes a box that is still open, as join would otherwise wait on it.
        if (!ended && box) PostMessageW(box, WM_CLOSE, 0, 0);
        // The join comes before the ASSERT, which may leave the function: destroying a thread that
        // is still joinable ends the whole test program.
        shown.join();
        ASSERT_TRUE(ended);
        // Running out of time gives the same result as OK, so callers cannot tell the two apart by
        // it.
        EXPECT_EQ(result, IDOK);
        if (!press) {
            // Measured inside the thread around the call, so only a small tolerance below the 2
            // seconds is needed.
            EXPECT_GE(elapsed, 1900ms) << "closed before its time";
        }
    }
}
