/*
 * Gathers item records, messages and outcome flags while a run goes on, then derives an exit
 * status, a status word, plain text and a JSON object from them. Counts are updated as items
 * arrive, so the totals hold even when the records behind them are dropped. Text and Json both
 * take their summary from SummaryLine, and Json also embeds Status and ExitStatus, so the outputs
 * agree with the process result. The output methods read whatever has been gathered so far, so
 * call them after the last item, message, summary and outcome flag.
 */
#include "cli/RunReport.h"

#include <fmt/core.h>

#include "cli/CliTexts.h"
#include "cli/ItemText.h"
#include "cli/Json.h"
#include "cli/ListText.h"
#include "cli/TerminalText.h"
#include "core/DisplayText.h"
#include "core/ResultText.h"
#include "core/Translate.h"
#include "restore/RestoreTexts.h"

namespace qv {

namespace {

constexpr const char* kIndent = "   ";

// An empty string becomes the bare word null, without quotes. The pointer overload below lets a
// null result be tested before any std::string is built from it.
std::string JsonOrNull(const std::string& s) { return s.empty() ? "null" : JsonString(s); }
std::string JsonOrNull(const char* s) { return s == nullptr ? "null" : JsonString(s); }

// Keys stay in place with null for values that do not apply, so a reader finds the same set in
// each record of a run.
std::string ItemJson(const TItemRecord& item, TRunKind kind) {
    std::string j = "{\"source\": " + JsonString(item.Source);
    j += ", \"archive\": " + JsonOrNull(item.Archive);
    // Tied to the archive, not to the member itself: an empty member name inside an archive comes
    // out as "" rather than null.
    j += ", \"member\": " + (item.Archive.empty() ? std::string("null") : JsonString(item.Member));
    j += ", \"target\": " + JsonOrNull(item.Target);
    j += ", \"kind\": " + JsonString(KindName(item.Kind));
    j += std::string(", \"encrypted\": ") + (item.Encrypted ? "true" : "false");
    j += ", \"state\": " + JsonString(StateName(item.State));
    j += ", \"reason\": " + JsonOrNull(CauseName(item.Cause));
    j += ", \"code\": " + (item.Code != 0 ? std::to_string(item.Code) : std::string("null"));
    j += ", \"code_text\": " + (item.Code != 0 ? JsonString(ResultCodeText(item.Code)) : std::string("null"));
    j += ", \"system_error\": " + JsonOrNull(item.SystemText);
    // Only these two causes give the time difference a meaning; for others null is written
    // whatever TimeDiff holds.
    const bool older = item.Cause == TItemCause::icNotNewer || item.Cause == TItemCause::icOneHour;
    j += ", \"time_diff\": " + (older ? std::to_string(item.TimeDiff) : std::string("null"));
    // Zero is a real size and is written as 0; only a negative value means unknown. For the time
    // below, zero itself stands for unknown.
    j += ", \"size\": " + (item.Size >= 0 ? std::to_string(item.Size) : std::string("null"));
    j += ", \"stored_size\": " + (item.StoredSize >= 0 ? std::to_string(item.StoredSize) : std::string("null"));
    j += ", \"time\": " + (item.Time != 0 ? std::to_string(item.Time) : std::string("null"));
    j += ", \"set\": " + JsonOrNull(item.Set);
    j += std::string(", \"target_exists\": ") + (item.TargetExists ? "true" : "false");
    if (kind == TRunKind::rkPlan) j += ", \"decision\": " + JsonString(DecisionName(PlanDecision(item)));
    return j + "}";
}

const char* RunName(TRunKind kind) {
    switch (kind) {
        case TRunKind::rkRestore: return "restore";
        case TRunKind::rkVerify: return "verify";
        case TRunKind::rkPlan: return "plan";
        case TRunKind::rkList: return "list";
    }
    // Reached only by a value outside the cases above; with no default label, compilers can warn
    // when an enumerator is added.
    return "restore";
}

}  // namespace

void TRunReport::AddItem(const TItemRecord& item) {
    // Counted before the filter below: with FKeepEveryItem off, 10 restored and 2 failed items
    // leave 2 records but counts of 10 and 2.
    FCounts.Add(item.State);
    if (FKeepEveryItem || item.State == TItemState::isFailed) FItems.push_back(item);
}

void TRunReport::SetSummary(const TRunSummary& summary) {
    FHasSummary = true;
    FSummary = summary;
    FSummary.Details.clear();  // the records say it all
}

void TRunReport::AddMessage(TReportMessage m) {
    // Must come before the move, which may empty m.Kind.
    if (m.Kind == "error") ++FErrorMessages;
    FMessages.push_back(std::move(m));
}

// The filter matters when every record is kept. The result holds copies, so it stays valid when
// more items are added.
std::vector<TItemRecord> TRunReport::Failed() const {
    std::vector<TItemRecord> out;
    for (const TItemRecord& i : FItems)
        if (i.State == TItemState::isFailed) out.push_back(i);
    return out;
}

int TRunReport::ExitStatus() const {
    // Checked first, so a cancelled run with 3 failed items still returns esCancelled.
    if (FCancelled || FDeclined) return esCancelled;
    if (FRefused) return esUsage;
    if (FCounts.Failed > 0 || FErrorMessages > 0) return esErrors;
    return esOk;
}

// Tests the flags in the same order as ExitStatus; keep the two in step. Cancelled and declined
// share an exit status and differ only here.
std::string TRunReport::Status() const {
    if (FCancelled) return "cancelled";
    if (FDeclined) return "declined";
    if (FRefused) return "refused";
    // With the three flags ruled out, ExitStatus can only give esOk or esErrors here.
    return ExitStatus() == esOk ? "ok" : "errors";
}

std::string TRunReport::SummaryLine() const {
    if (!FHasSummary) return {};
    // Taken from this report's own counts, not from the summary; a verify run shows the same
    // number as files checked.
    const unsigned copied = FCounts.Restored;
    const unsigned errors = FCounts.Failed;
    // Appended to the format rather than to the finished line, so `errors` has to be the last
    // argument wherever this part is used.
    const std::string errorsPart = Translate(texts::kJoin) + Translate(texts::kErrors);
    if (FKind == TRunKind::rkPlan || FKind == TRunKind::rkList) return FSummary.Info;
    if (FKind == TRunKind::rkVerify) {
        if (errors == 0) return FormatText(Translate(texts::kFilesChecked), copied);
        return FormatText(Translate(texts::kFilesChecked) + errorsPart, copied, errors);
    }
    if (FSummary.Mode == TRestoreMode::rmSchedule) {
        const std::string format = Translate(texts::kScheduleCopied);
        const std::string copiedSize = FormatSize(FSummary.CopiedSize), totalSize = FormatSize(FSummary.TotalSize);
        if (errors == 0) return FormatText(format, copied, FSummary.Candidates, copiedSize, totalSize);
        return FormatText(format + errorsPart, copied, FSummary.Candidates, copiedSize, totalSize, errors);
    }
    if (errors == 0) return FormatText(Translate(texts::kFilesCopied), copied);
    return FormatText(Translate(texts::kFilesCopied) + errorsPart, copied, errors);
}

std::string TRunReport::Text() const {
    std::string out;
    if (FKind == TRunKind::rkList) return out;
    if (FKind == TRunKind::rkPlan) return FHasSummary ? SummaryLine() + "\n" : out;
    const char* prefix = FKind == TRunKind::rkVerify ? texts::kErrorChecking : texts::kErrorRestoring;
    for (const TItemRecord& i : FItems) {
        // Needed because FItems also holds other states when every item is kept.
        if (i.State != TItemState::isFailed) continue;
        out += TerminalSafe(Translate(prefix) + ItemName(i)) + "\n";
        out += kIndent + TerminalSafe(ItemReason(i)) + "\n";
    }
    if (FHasSummary) {
        out += SummaryLine() + "\n";
        // One non-zero count is enough to print both: 0 kept and 2 skipped still gives the line.
        if (FCounts.Kept > 0 || FCounts.Skipped > 0)
            out += FormatText(Translate(clitexts::kKeptAndSkipped), FCounts.Kept, FCounts.Skipped) + "\n";
    }
    return out;
}

std::string TRunReport::Json(const std::string& mode, const std::string& target) const {
    // One filtered copy feeds both error_count and the errors array, so the number matches the
    // array's length.
    const std::vector<TItemRecord> failed = Failed();
    std::string j = "{";
    j += "\"mode\": " + JsonString(mode);
    j += ", \"target\": " + JsonString(target);
    j += ", \"status\": " + JsonString(Status());
    j += fmt::format(", \"exit_status\": {}", ExitStatus());
    j += ", \"run\": " + JsonString(RunName(FKind));
    j += ", \"summary\": " + (FHasSummary ? JsonString(SummaryLine()) : std::string("null"));
    // Doubled braces are fmt's escape for literal ones.
    j += fmt::format(", \"counts\": {{\"restored\": {}, \"kept\": {}, \"skipped\": {}, \"failed\": {}}}", FCounts.Restored,
                     FCounts.Kept, FCounts.Skipped, FCounts.Failed);
    // Counts failed items only. A run with one error message and no failed item has error_count 0
    // but exit_status 1.
    j += fmt::format(", \"error_count\": {}", failed.size());
    if (FKind == TRunKind::rkPlan) {
        j += ", \"decisions\": {";
        // The index is cast to the enum and also selects the count, so the enumerators must run
        // from 0 without gaps.
        for (int d = 0; d < kPlanDecisionCount; ++d)
            j += fmt::format("{}\"{}\": {}", d ? ", " : "", DecisionName(static_cast<TPlanDecision>(d)),
                             FSummary.Decisions[d]);
        j += "}";
    }
    j += ", \"errors\": [";
    for (size_t i = 0; i < failed.size(); ++i) {
        if (i) j += ", ";
        const std::string name = ItemName(failed[i]);
        const char* prefix = FKind == TRunKind::rkVerify ? texts::kErrorChecking : texts::kErrorRestoring;
        j += "{\"file\": " + JsonString(name) + ", \"text\": " + JsonString(Translate(prefix) + name) +
             ", \"reason\": " + JsonOrNull(ItemReason(failed[i])) + "}";
    }
    j += "], \"items\": [";
    // A failed item appears here as a full record as well as in the errors array.
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (i) j += ", ";
        j += ItemJson(FItems[i], FKind);
    }
    j += "], \"messages\": [";
    for (size_t i = 0; i < FMessages.size(); ++i) {
        const auto& m = FMessages[i];
        if (i) j += ", ";
        j += "{\"kind\": " + JsonString(m.Kind) + ", \"text\": " + JsonString(m.Text);
        // The default of -1 leaves the key out, so messages without an answer carry none.
        if (m.Answer >= 0) j += std::string(", \"answer\": ") + (m.Answer ? "true" : "false");
        j += "}";
    }
    j += "]}\n";
    return j;
}

}  // namespace qv
