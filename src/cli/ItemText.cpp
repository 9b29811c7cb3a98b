/*
 * Turns one item record into the words shown to people or written as JSON. ItemName and ItemReason
 * serve the error lines, and ItemReason translates its fixed texts; StateName, CauseName and
 * KindName return untranslated literals, since programs read them. All depend on their argument
 * alone, apart from the language in use.
 */
#include "cli/ItemText.h"

#include "cli/CliTexts.h"
#include "core/ResultText.h"
#include "core/TargetDir.h"
#include "core/Translate.h"

namespace qv {

std::string ItemName(const TItemRecord& item) {
    if (item.Archive.empty()) return item.Source;
    // Archive "a.zip" with member "docs/x.txt" gives "a.zip:docs/x.txt"; without a member the
    // archive itself is the item.
    return item.Member.empty() ? item.Archive : item.Archive + ":" + item.Member;
}

std::string ItemReason(const TItemRecord& item) {
    using namespace clitexts;
    // A cause with words of its own wins over the result code; the rest leave the switch and are
    // worded from the code below.
    switch (item.Cause) {
        case TItemCause::icNotFound: return Translate(kReasonNotFound);
        case TItemCause::icNotAFile: return Translate(kReasonNotAFile);
        case TItemCause::icNotInArchive: return Translate(kReasonNotInArchive);
        case TItemCause::icNoMember: return Translate(kReasonNoMember);
        case TItemCause::icFolderLink: return Translate(kReasonFolderLink);
        case TItemCause::icNoPassword: return Translate(kReasonNoPassword);
        case TItemCause::icWrongPassword: return Translate(kReasonWrongPassword);
        case TItemCause::icSameTarget: return Translate(kReasonSameTarget);
        case TItemCause::icFolderUnreadable:
            return FormatText(Translate(kReasonFolderUnreadable), item.SystemText);
        case TItemCause::icGzipHeader:
            // Mode From schedule lists it with a code, the other modes without one.
            if (item.Code == 0) return Translate(kReasonGzipHeader);
            break;
        default:
            break;
    }
    // Without a code only the system's text is left, which may be empty.
    if (item.Code == 0) return item.SystemText;
    const std::string code = ResultCodeText(item.Code);
    // Either sign of a kept read-only target is enough. The test comes before the one for
    // SystemText, so the option's name is shown instead of the system's words.
    if (item.Cause == TItemCause::icReadOnlyKept || item.SystemError == errReadOnlyTarget)
        return FormatText(Translate(kReasonWithCause), code, Translate(kReasonReadOnlyKept));
    if (item.SystemText.empty()) return code;
    return FormatText(Translate(kReasonWithCause), code, item.SystemText);
}

const char* StateName(TItemState state) {
    switch (state) {
        case TItemState::isRestored: return "restored";
        case TItemState::isKept: return "kept";
        case TItemState::isSkipped: return "skipped";
        case TItemState::isFailed: return "failed";
    }
    // Reached only by a value outside the enum; it is then reported as a failure, not as a
    // success.
    return "failed";
}

const char* CauseName(TItemCause cause) {
    switch (cause) {
        // Null stands for "no reason to add", so callers must test the result before using it as a
        // string.
        case TItemCause::icNone: return nullptr;
        case TItemCause::icNever: return "never";
        case TItemCause::icNotNewer: return "not-newer";
        case TItemCause::icOneHour: return "one-hour";
        case TItemCause::icUserSkip: return "skipped-by-user";
        case TItemCause::icCancelled: return "cancelled";
        case TItemCause::icStopped: return "stopped";
        case TItemCause::icReadOnlyKept: return "read-only-kept";
        case TItemCause::icNotFound: return "not-found";
        case TItemCause::icNotAFile: return "not-a-file";
        case TItemCause::icGzipHeader: return "gzip-header";
        case TItemCause::icNotInArchive: return "not-in-archive";
        case TItemCause::icNoMember: return "no-member";
        case TItemCause::icFolderUnreadable: return "folder-unreadable";
        case TItemCause::icNoPassword: return "no-password";
        case TItemCause::icWrongPassword: return "wrong-password";
        case TItemCause::icFolderLink: return "folder-link";
        case TItemCause::icSameTarget: return "same-target";
    }
    return nullptr;
}

const char* KindName(TItemKind kind) {
    switch (kind) {
        case TItemKind::ikFile: return "file";
        case TItemKind::ikGzip: return "gzip";
        case TItemKind::ikEncrypted: return "encrypted";
        case TItemKind::ikMember: return "member";
        case TItemKind::ikFolder: return "folder";
    }
    return "file";
}

}  // namespace qv
