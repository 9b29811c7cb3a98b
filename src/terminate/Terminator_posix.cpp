// Linux: the lock file stands for the named mutex, X11 windows for the window list, and the process
// is held through a pidfd (it keeps meaning that one process even if its number is given to another)
// and ended with SIGKILL.
#include "terminate/Terminator.h"

#include "core/UniqueFd.h"
#include "terminate/InfoBox_posix.h"
#include "terminate/InstanceLock_posix.h"
#include "terminate/InstanceNames.h"
#include "terminate/TerminatorTexts.h"
#include "terminate/Translation.h"
#include "terminate/X11Windows_posix.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::terminate {

namespace text = qv::texts::terminator;

namespace {

// How long to wait for the killed process to be gone.
constexpr int kEndWaitMs = 5000;

// Through syscall(): glibc 2.36's <sys/pidfd.h> cannot be used from C++ (its declarations lack C linkage).
int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int PidfdSignal(int pidfd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

}  // namespace

struct TInstanceSystem::TImpl {
    TLockLocation Location = InstanceLockLocation(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid());
    TLockProbe Probe;
    std::unique_ptr<TX11Display> X11;
    std::vector<TX11Window> Windows;
    TUniqueFd Process;  // pidfd of the confirmed owner

    Display* OpenDisplay() {
        if (!X11) X11 = TX11Display::Open();
        return X11 ? X11->Get() : nullptr;
    }

    // Whether `pid` holds the instance lock now; nullopt when the system cannot say.
    std::optional<bool> HoldsLock(pid_t pid) const {
        const TLockHolders holders = InstanceLockHolders(Probe.Device, Probe.Inode);
        if (!holders.Known || Probe.Inode == 0) return std::nullopt;
        return std::find(holders.Pids.begin(), holders.Pids.end(), pid) != holders.Pids.end();
    }
};

TInstanceSystem::TInstanceSystem() : FImpl(std::make_unique<TImpl>()) {}
TInstanceSystem::~TInstanceSystem() = default;

TInstanceCheck TInstanceSystem::CheckInstance() {
    FImpl->Probe = ProbeInstanceLock(FImpl->Location);
    // As with a mutex that could not be created: a lock that cannot be looked at counts as held, and
    // the window search and the owner check decide.
    return TInstanceCheck {FImpl->Probe.State != ELockState::Free};
}

TWindowSearch TInstanceSystem::FindInstanceWindow() {
    TWindowSearch search;
    Display* display = FImpl->OpenDisplay();
    if (!display) {
        search.NoDisplay = true;
        return search;
    }
    FImpl->Windows = FindTopLevelWindows(display, kInstanceWindowClass, kInstanceWindowCaption);
    if (FImpl->Windows.empty()) {
        // The one system error met on the way: the lock that could not be looked at.
        if (FImpl->Probe.State == ELockState::Unknown) search.Error = static_cast<uint32_t>(FImpl->Probe.Error);
        return search;
    }
    search.Found = true;
    search.Caption = FImpl->Windows.front().Title;
    return search;
}

TOwnerCheck TInstanceSystem::ConfirmOwner() {
    // Several matching windows: the one whose process holds the lock; otherwise the topmost one says why not.
    TOwnerCheck first;
    bool haveFirst = false;
    for (const TX11Window& window : FImpl->Windows) {
        TOwnerCheck check;
        check.Pid = window.Pid;
        if (window.Pid <= 0) {
            check.Result = EOwner::NoProcessId;
        } else if (const auto holds = FImpl->HoldsLock(window.Pid); !holds) {
            check.Result = EOwner::HolderUnknown;
        } else if (!*holds) {
            check.Result = EOwner::NotLockHolder;
        } else {
            // Hold on to the process first, then ask again: if the number has meanwhile passed to another
            // process, the pidfd still means the old one, which is gone, and nothing is killed.
            TUniqueFd process(PidfdOpen(window.Pid));
            if (!process) {
                check.Result = errno == ESRCH ? EOwner::WindowGone : EOwner::NotOpened;
                check.Error = static_cast<uint32_t>(errno);
            } else if (FImpl->HoldsLock(window.Pid).value_or(false)) {
                // Signal 0 asks whether the process may be signalled at all.
                if (PidfdSignal(process.Get(), 0) != 0) {
                    check.Result = EOwner::NotOpened;
                    check.Error = static_cast<uint32_t>(errno);
                } else {
                    FImpl->Process = std::move(process);
                    check.Result = EOwner::Confirmed;
                    return check;
                }
            } else {
                check.Result = EOwner::NotLockHolder;
            }
        }
        if (!haveFirst) {
            first = check;
            haveFirst = true;
        }
    }
    return first;
}

TTermination TInstanceSystem::TerminateOwner() {
    TTermination end;
    if (!FImpl->Process) return end;
    const int pidfd = FImpl->Process.Get();
    if (PidfdSignal(pidfd, SIGKILL) != 0 && errno != ESRCH) {
        end.Error = static_cast<uint32_t>(errno);
        return end;
    }
    // A pidfd becomes readable when its process has ended.
    pollfd fd {pidfd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&fd, 1, kEndWaitMs);
    } while (rc < 0 && errno == EINTR);
    end.Ended = rc > 0;
    if (!end.Ended) end.Error = rc == 0 ? static_cast<uint32_t>(ETIMEDOUT) : static_cast<uint32_t>(errno);
    FImpl->Process.Reset();
    return end;
}

int TInstanceSystem::InfoBoxTimed(const std::string& title, const std::string& message, int seconds) {
    Display* display = FImpl->OpenDisplay();
    const int result = display ? ShowMessageBox(display, EBoxIcon::Information, title, message, seconds,
                                                Tr(text::kOk))
                               : -1;
    if (result < 0) std::fprintf(stderr, "%s\n", message.c_str());
    return result < 0 ? kResultOk : result;
}

void TInstanceSystem::ErrorBox(const std::string& title, const std::string& message) {
    // Also on standard error: the text stays readable where the program was started from a terminal or
    // a script.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    if (Display* display = FImpl->OpenDisplay())
        ShowMessageBox(display, EBoxIcon::Error, title, message, 0, Tr(text::kOk));
}

void TInstanceSystem::ShowMainWindowUntilClosed(const std::string& caption) {
    if (Display* display = FImpl->OpenDisplay()) qv::terminate::ShowMainWindowUntilClosed(display, caption);
}

std::string TInstanceSystem::SystemErrorText(uint32_t code) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not lie in the buffer.
    return ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}

}  // namespace qv::terminate
