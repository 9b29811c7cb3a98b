/*
 * Turns item records of a plan or a run into translated words for display. The functions keep no
 * state and build on one another: DecisionCountName falls back on DecisionName for decisions
 * without a counting name of their own, and DecisionReason hands refused and failing items to
 * FailureReason. None of them changes the record.
 */
#include "gui/ItemWording.h"

#include "core/ResultText.h"
#include "core/TextFormat.h"
#include "core/Translate.h"
#include "gui/ActionTexts.h"

namespace qv {

using namespace texts::actions;

// The four kept decisions share one word here. Without a default case the compiler can warn about
// an unlisted decision; the return after the switch serves pdWouldFail and a value outside the
// enumeration.
std::string DecisionName(TPlanDecision decision) {
    switch (decision) {
        case TPlanDecision::pdNew: return Translate(kDecisionNew);
        case TPlanDecision::pdReplace: return Translate(kDecisionReplace);
        case TPlanDecision::pdKeepNotNewer:
        case TPlanDecision::pdKeepOneHour:
        case TPlanDecision::pdKeepNever:
        case TPlanDecision::pdKeepReadOnly: return Translate(kDecisionKeep);
        case TPlanDecision::pdRefuseUnsafe: return Translate(kDecisionRefuse);
        case TPlanDecision::pdWouldFail: break;
        case TPlanDecision::pdSkipped: return Translate(kDecisionSkipped);
    }
    return Translate(kDecisionWouldFail);
}

std::string DecisionCountName(TPlanDecision decision) {
    switch (decision) {
        case TPlanDecision::pdKeepNotNewer: return Translate(kCountKeepNotNewer);
        case TPlanDecision::pdKeepOneHour: return Translate(kCountKeepOneHour);
        case TPlanDecision::pdKeepNever: return Translate(kCountKeepNever);
        case TPlanDecision::pdKeepReadOnly: return Translate(kCountKeepReadOnly);
        default: return DecisionName(decision);
    }
}

std::string DecisionReason(const TItemRecord& item, int tolerance) {
    switch (PlanDecision(item)) {
        case TPlanDecision::pdNew:
        case TPlanDecision::pdReplace: return {};
        case TPlanDecision::pdKeepNotNewer:
            // A negative TimeDiff means that the target is the newer file, so the sign is turned
            // for display: -120 is worded as 120. The cast comes before the minus, so the negation
            // is done in 64 bits.
            if (item.TimeDiff < 0) return FormatText(Translate(kReasonTargetNewer), -static_cast<int64_t>(item.TimeDiff));
            if (item.TimeDiff == 0) return Translate(kReasonSameTime);
            return FormatText(Translate(kReasonNotNewer), item.TimeDiff, tolerance);
        case TPlanDecision::pdKeepOneHour: return FormatText(Translate(kReasonOneHour), item.TimeDiff);
        case TPlanDecision::pdKeepNever: return Translate(kReasonNever);
        case TPlanDecision::pdKeepReadOnly: return Translate(kReasonReadOnly);
        case TPlanDecision::pdSkipped:
            return Translate(item.Cause == TItemCause::icCancelled ? kReasonCancelled
                             : item.Cause == TItemCause::icStopped ? kReasonStopped
                                                                   : kReasonSkipped);
        case TPlanDecision::pdRefuseUnsafe:
        case TPlanDecision::pdWouldFail: break;
    }
    return FailureReason(item);
}

// Causes with a wording of their own return first; the rest go on to the result code and the
// system text. Code 0 leaves SystemText alone, possibly empty; a code without SystemText gives the
// code's text; both together are joined through kWithCause.
std::string FailureReason(const TItemRecord& item) {
    switch (item.Cause) {
        case TItemCause::icNotFound: return Translate(kReasonNotFound);
        case TItemCause::icNotAFile: return Translate(kReasonNotAFile);
        case TItemCause::icNotInArchive: return Translate(kReasonNotInArchive);
        case TItemCause::icNoMember: return Translate(kReasonNoMember);
        case TItemCause::icFolderLink: return Translate(kReasonFolderLink);
        case TItemCause::icNoPassword: return Translate(kReasonNoPassword);
        case TItemCause::icWrongPassword: return Translate(kReasonWrongPassword);
        case TItemCause::icSameTarget: return Translate(kReasonSameTarget);
        case TItemCause::icFolderUnreadable: return FormatText(Translate(kReasonFolderUnreadable), item.SystemText);
        case TItemCause::icGzipHeader:
            // This wording applies just when no result code was recorded; a nonzero Code goes on
            // to the general wording below.
            if (item.Code == 0) return Translate(kReasonGzipHeader);
            break;
        case TItemCause::icReadOnlyKept: return Translate(kReasonReadOnly);
        default: break;
    }
    if (item.Code == 0) return item.SystemText;
    const std::string code = ResultCodeText(item.Code);
    if (item.SystemText.empty()) return code;
    return FormatText(Translate(kWithCause), code, item.SystemText);
}

// Gzip files and members have separate texts for Encrypted, while ikEncrypted implies it. Plain
// files and folders leave the switch for the common return.
std::string StoredForm(const TItemRecord& item) {
    switch (item.Kind) {
        case TItemKind::ikGzip: return Translate(item.Encrypted ? kFormGzipEncrypted : kFormGzip);
        case TItemKind::ikEncrypted: return Translate(kFormEncrypted);
        case TItemKind::ikMember: return Translate(item.Encrypted ? kFormMemberEncrypted : kFormMember);
        case TItemKind::ikFile:
        case TItemKind::ikFolder: break;
    }
    return Translate(kFormPlain);
}

}  // namespace qv
