/*
 * Turns item records of listings, searches and plans into finished lines of text for the terminal.
 * FoundLine lays out one found file, building on UtcTimeText and FormText, while PlanLines puts
 * the words of DecisionText in front of the item's name. Wording goes through Translate, except
 * for DecisionName, whose fixed English words serve the JSON output. Names, sets, paths and
 * reasons pass through TerminalSafe before they join a line. Nothing here keeps state, so the
 * functions can be called in any order.
 */
#include "cli/ListText.h"

#include <chrono>

#include <fmt/core.h>

#include "cli/CliTexts.h"
#include "cli/ItemText.h"
#include "cli/TerminalText.h"
#include "core/Translate.h"

namespace qv {

std::string UtcTimeText(uint32_t time) {
    if (time == 0) return "-";
    // The calendar of the standard library: gmtime_r is not there on every system we build for.
    using namespace std::chrono;
    // The count is taken as seconds since 1970-01-01 UTC. Rounding down to whole days splits it
    // into date and clock: 1709287200 is day 19783 (2024-03-01) with 36000 seconds left, which
    // gives 10:00:00.
    const sys_seconds at{seconds{time}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count());
}

std::string FormText(const TItemRecord& item) {
    using namespace clitexts;
    switch (item.Kind) {
        case TItemKind::ikGzip: return Translate(item.Encrypted ? kFormGzipEncrypted : kFormGzip);
        case TItemKind::ikEncrypted: return Translate(kFormEncrypted);
        case TItemKind::ikMember: return Translate(item.Encrypted ? kFormMemberEncrypted : kFormMember);
        // Files and folders leave the switch and share the plain form below; Encrypted is not
        // looked at for them.
        case TItemKind::ikFile:
        case TItemKind::ikFolder: break;
    }
    return Translate(kFormPlain);
}

std::string FoundLine(const TItemRecord& item, bool withSet) {
    // A negative size means that none is known and shows as "-"; 0 is a real size and is printed.
    const std::string size = item.StoredSize >= 0 ? std::to_string(item.StoredSize) : "-";
    // The widest form in any language stays in its column.
    std::string line = fmt::format("{}  {:>12}  {:<8}  ", UtcTimeText(item.Time), size, FormText(item));
    if (withSet) line += TerminalSafe(item.Set) + "  ";
    return line + TerminalSafe(item.Source) + "\n";
}

std::string PlaceFailedLine(const TItemRecord& item) {
    using namespace clitexts;
    return FormatText(Translate(kProgramMessage),
                      FormatText(Translate(kPlaceFailed), TerminalSafe(ItemName(item)), TerminalSafe(ItemReason(item)))) +
           "\n";
}

std::string DecisionText(const TItemRecord& item, int tolerance) {
    using namespace clitexts;
    switch (PlanDecision(item)) {
        case TPlanDecision::pdNew: return Translate(kDecisionNew);
        case TPlanDecision::pdReplace: return Translate(kDecisionReplace);
        case TPlanDecision::pdKeepNotNewer:
            // A negative difference means that the target is newer. It is shown without its sign,
            // so -12 reads as 12, and the cast comes before the minus so that the negation is done
            // in 64 bits.
            if (item.TimeDiff < 0) return FormatText(Translate(kDecisionTargetNewer), -static_cast<int64_t>(item.TimeDiff));
            if (item.TimeDiff == 0) return Translate(kDecisionSameTime);
            // Only positive differences get here: the backup is newer, but the plan still keeps
            // the target, so both the difference and the tolerance are named.
            return FormatText(Translate(kDecisionNotNewer), item.TimeDiff, tolerance);
        case TPlanDecision::pdKeepOneHour: return FormatText(Translate(kDecisionOneHour), item.TimeDiff);
        case TPlanDecision::pdKeepNever: return Translate(kDecisionNever);
        case TPlanDecision::pdKeepReadOnly: return Translate(kDecisionReadOnly);
        case TPlanDecision::pdRefuseUnsafe: return Translate(kDecisionUnsafe);
        case TPlanDecision::pdWouldFail: return Translate(kDecisionWouldFail);
        case TPlanDecision::pdSkipped: return Translate(kDecisionSkipped);
    }
    // Reached only by a value outside the enumerators above, which then reads as a failure instead
    // of as a file that would be written. DecisionName ends the same way.
    return Translate(kDecisionWouldFail);
}

std::string PlanLines(const TItemRecord& item, int tolerance) {
    std::string out = DecisionText(item, tolerance) + "  " + TerminalSafe(ItemName(item)) + "\n";
    const TPlanDecision d = PlanDecision(item);
    if (d == TPlanDecision::pdWouldFail || d == TPlanDecision::pdRefuseUnsafe)
        out += "   " + TerminalSafe(ItemReason(item)) + "\n";
    return out;
}

// These words are read by programs, so they stay the same in every language. The switch has no
// default, which lets a compiler warn when a new enumerator is not handled.
const char* DecisionName(TPlanDecision decision) {
    switch (decision) {
        case TPlanDecision::pdNew: return "new";
        case TPlanDecision::pdReplace: return "replace";
        case TPlanDecision::pdKeepNotNewer: return "keep-not-newer";
        case TPlanDecision::pdKeepOneHour: return "keep-one-hour";
        case TPlanDecision::pdKeepNever: return "keep-never";
        case TPlanDecision::pdKeepReadOnly: return "keep-read-only";
        case TPlanDecision::pdRefuseUnsafe: return "refuse-unsafe";
        case TPlanDecision::pdWouldFail: return "would-fail";
        case TPlanDecision::pdSkipped: return "skipped";
    }
    return "would-fail";
}

}  // namespace qv
