// Windows: the named mutex, the window by class and caption, and the owner ended with exit code 4.
// The process is opened (and so held: its identifier cannot pass to another process while a handle is
// open) before the notice, and ended through that handle after it.
#include "terminate/Terminator.h"

#include "terminate/InfoBox_win32.h"
#include "terminate/InstanceNames.h"

#include <windows.h>

namespace qv::terminate {

namespace {

// How long to wait for the ended process to be gone.
constexpr DWORD kEndWaitMs = 5000;

}  // namespace

struct TInstanceSystem::TImpl {
    DWORD MutexError = 0;  // why the mutex could not be created, when it could not
    HWND Window = nullptr;
    HANDLE Process = nullptr;

    ~TImpl() {
        if (Process) CloseHandle(Process);
    }
};

TInstanceSystem::TInstanceSystem() : FImpl(std::make_unique<TImpl>()) {}
TInstanceSystem::~TInstanceSystem() = default;

TInstanceCheck TInstanceSystem::CheckInstance() {
    SetLastError(0);
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, Widen(kInstanceName).c_str());
    const DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) {
        // Nothing runs. Given back and closed at once: a handle kept open would keep the mutex in being,
        // and a backup program starting now would take it for a running instance and refuse to start.
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return TInstanceCheck {false};
    }
    // Held by a running instance: ownership was not given, and the handle is of no further use.
    if (mutex) CloseHandle(mutex);
    if (!mutex) FImpl->MutexError = error;
    return TInstanceCheck {true};
}

TWindowSearch TInstanceSystem::FindInstanceWindow() {
    TWindowSearch search;
    // The error code reported must be the search's own, not one left over from an earlier call.
    SetLastError(0);
    FImpl->Window = FindWindowW(Widen(kInstanceWindowClass).c_str(), Widen(kInstanceWindowCaption).c_str());
    if (!FImpl->Window) {
        search.Error = GetLastError();
        // The search names no error: the mutex that could not be created is the failure met on the way.
        if (search.Error == 0) search.Error = FImpl->MutexError;
        return search;
    }
    search.Found = true;
    const int length = GetWindowTextLengthW(FImpl->Window);
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    caption.resize(static_cast<size_t>(GetWindowTextW(FImpl->Window, caption.data(), length + 1)));
    search.Caption = Narrow(caption);
    return search;
}

TOwnerCheck TInstanceSystem::ConfirmOwner() {
    TOwnerCheck check;
    DWORD pid = 0;
    GetWindowThreadProcessId(FImpl->Window, &pid);
    check.Pid = pid;
    if (pid == 0) return check;  // the window is gone
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) {
        check.Error = GetLastError();
        // ERROR_INVALID_PARAMETER: no process of that number any more.
        check.Result = check.Error == ERROR_INVALID_PARAMETER ? EOwner::WindowGone : EOwner::NotOpened;
        return check;
    }
    // Asked again now that the process is held: the window must still be its own, and it must still run.
    DWORD again = 0;
    GetWindowThreadProcessId(FImpl->Window, &again);
    if (again != pid || WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
        CloseHandle(process);
        return check;
    }
    FImpl->Process = process;
    check.Result = EOwner::Confirmed;
    return check;
}

TTermination TInstanceSystem::TerminateOwner() {
    TTermination end;
    if (!FImpl->Process) return end;
    if (!TerminateProcess(FImpl->Process, kTerminatedExitCode)) {
        end.Error = GetLastError();
        // It may have ended by itself while the notice was shown: then it is gone, as asked.
        end.Ended = WaitForSingleObject(FImpl->Process, 0) == WAIT_OBJECT_0;
    } else {
        // TerminateProcess only starts the end.
        end.Ended = WaitForSingleObject(FImpl->Process, kEndWaitMs) == WAIT_OBJECT_0;
        if (!end.Ended) end.Error = WAIT_TIMEOUT;
    }
    CloseHandle(FImpl->Process);
    FImpl->Process = nullptr;
    FImpl->Window = nullptr;
    return end;
}

int TInstanceSystem::InfoBoxTimed(const std::string& title, const std::string& message, int seconds) {
    return ShowMessageBox(EBoxIcon::Information, title, message, seconds);
}

void TInstanceSystem::ErrorBox(const std::string& title, const std::string& message) {
    ShowMessageBox(EBoxIcon::Error, title, message, 0);
}

void TInstanceSystem::ShowMainWindowUntilClosed(const std::string& caption) {
    qv::terminate::ShowMainWindowUntilClosed(caption);
}

std::string TInstanceSystem::SystemErrorText(uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    // The system's texts end in a full stop and a line break; the box puts its own line breaks.
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return Narrow(text);
}

}  // namespace qv::terminate
