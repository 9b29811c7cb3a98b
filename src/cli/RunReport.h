#pragma once
// What a run told the command line, kept for the end: the records of its items, the summary's
// facts, the questions with their answers and the other messages. From these alone come the exit
// status, the text output and the JSON object.
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "restore/RunRecords.h"

namespace qv {

struct TReportMessage {
    std::string Kind;  // "error" or "question"
    std::string Text;  // as the command line words it, lines separated by "\n"
    int Answer = -1;   // questions: 1 Yes, 0 No
};

class TRunReport {
public:
    // With `keepEveryItem` every record is kept (the JSON lists them all); otherwise only the
    // failed ones, which the text lists, and the counts of the others. `kind` is the run's.
    explicit TRunReport(bool keepEveryItem = false, TRunKind kind = TRunKind::rkRestore)
        : FKeepEveryItem(keepEveryItem), FKind(kind) {}

    void AddItem(const TItemRecord& item);
    void SetSummary(const TRunSummary& summary);
    void AddMessage(TReportMessage m);
    // How the run ended, from the job's outcome (not from what the frontend was asked).
    void SetCancelled() { FCancelled = true; }
    void SetDeclined() { FDeclined = true; }
    // The run refused to start (a target inside the source): a usage error.
    void SetRefused() { FRefused = true; }

    bool HasSummary() const { return FHasSummary; }
    bool Cancelled() const { return FCancelled; }
    bool Declined() const { return FDeclined; }
    const TItemCounts& Counts() const { return FCounts; }
    // The failed items, in the order they ended.
    std::vector<TItemRecord> Failed() const;
    const std::vector<TReportMessage>& Messages() const { return FMessages; }

    // 3 cancelled or declined, else 2 refused, else 1 with any failed item or error message, else 0.
    int ExitStatus() const;
    // "cancelled", "declined", "refused", "errors" or "ok".
    std::string Status() const;

    // The summary as the window words it, but counting every failed item as an error; empty when
    // the run ended before its summary. A plan and a list: the engine's summary as it is.
    std::string SummaryLine() const;
    // The error lines (two per failed item), the summary line and, when there were any, the counts
    // of kept and skipped items; every name made safe for a terminal. A plan: the summary line only
    // (its lines come as the items end); a list: nothing (see TTerminalFrontend).
    std::string Text() const;
    // The whole result as one JSON object (see --help), with a line end; names exactly as they are.
    std::string Json(const std::string& mode, const std::string& target) const;

private:
    bool FKeepEveryItem;
    TRunKind FKind;
    std::vector<TItemRecord> FItems;  // every item, or only the failed ones
    TItemCounts FCounts;
    bool FHasSummary = false;
    TRunSummary FSummary;
    std::vector<TReportMessage> FMessages;
    int FErrorMessages = 0;
    bool FCancelled = false;
    bool FDeclined = false;
    bool FRefused = false;
};

}  // namespace qv
