// The sequence runs once, on the program's only thread.
#include "terminate/Terminator.h"

#include "core/TextFormat.h"
#include "terminate/InstanceNames.h"
#include "terminate/TerminatorTexts.h"
#include "terminate/Translation.h"

namespace qv::terminate {

namespace text = qv::texts::terminator;

namespace {

std::string WithSystemText(std::string text, TInstanceSystem& system, uint32_t code) {
    const std::string detail = code ? system.SystemErrorText(code) : std::string();
    if (!detail.empty()) text += "\n" + detail;
    return text;
}

// What the user is told when the window was not found.
std::string NoWindowMessage(const TWindowSearch& search, TInstanceSystem& system) {
    if (search.NoDisplay) return Tr(text::kNoDisplay);
    if (search.Error == 0) return Tr(text::kCallFailed);
    return WithSystemText(FormatText(Tr(text::kSystemError), search.Error), system, search.Error);
}

std::string OwnerMessage(const TOwnerCheck& owner, TInstanceSystem& system) {
    switch (owner.Result) {
        case EOwner::NoProcessId: return Tr(text::kNoProcessId);
        case EOwner::NotLockHolder: return FormatText(Tr(text::kNotLockHolder), owner.Pid);
        case EOwner::HolderUnknown: return Tr(text::kHolderUnknown);
        case EOwner::NotOpened: return WithSystemText(Tr(text::kNotTerminated), system, owner.Error);
        case EOwner::WindowGone:
        case EOwner::Confirmed: break;
    }
    return Tr(text::kWindowGone);
}

}  // namespace

EOutcome RunTerminator(TInstanceSystem& system) {
    if (!system.CheckInstance().Running) return EOutcome::NoInstance;

    const TWindowSearch search = system.FindInstanceWindow();
    if (!search.Found) {
        system.ErrorBox(kApplicationTitle, NoWindowMessage(search, system));
        if (!search.NoDisplay) system.ShowMainWindowUntilClosed(Tr(text::kCaption));
        return EOutcome::NoWindow;
    }

    // Confirmed before the notice: the user is not told "terminated" about a process that will not be.
    const TOwnerCheck owner = system.ConfirmOwner();
    if (owner.Result != EOwner::Confirmed) {
        system.ErrorBox(kApplicationTitle, OwnerMessage(owner, system));
        return owner.Result == EOwner::NotOpened ? EOutcome::NotTerminated : EOutcome::NotConfirmed;
    }

    // The backup program keeps running while the notice is up.
    system.InfoBoxTimed(search.Caption, Tr(text::kTerminated), kNoticeSeconds);
    const TTermination end = system.TerminateOwner();
    if (!end.Ended) {
        system.ErrorBox(kApplicationTitle, WithSystemText(Tr(text::kNotTerminated), system, end.Error));
        return EOutcome::NotTerminated;
    }
    return EOutcome::Terminated;
}

int ExitStatus(EOutcome outcome) {
    return outcome == EOutcome::NoInstance || outcome == EOutcome::Terminated ? 0 : 1;
}

}  // namespace qv::terminate
