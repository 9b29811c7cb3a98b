#pragma once
// What a run told its user, kept for the end: the summary with its error lines, the errors the
// frontend adds itself, the messages and the answers; from these the exit status, the text output
// and the JSON object.
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace qv {

struct TErrorEntry {
    std::string File;      // the backup file or member; empty when the line names none
    std::string Text;      // the first line as shown ("Error restoring file: /b/x.gz")
    std::string Reason;    // the second line without its indent; empty when there is none
};

struct TReportMessage {
    std::string Kind;  // "error", "info" or "question"
    std::string Text;
    int Answer = -1;   // questions: 1 Yes, 0 No
};

// Splits the summary's detail lines into entries: a line indented by three blanks is the reason
// of the line before it. The file is the part after the first ": " of the first line.
std::vector<TErrorEntry> ParseErrorLines(const std::vector<std::string>& lines);

// Control characters (a file name may hold any) as "?", so they cannot steer a terminal.
// With `keepLineEnds` the line ends "\n" stay.
std::string Printable(const std::string& text, bool keepLineEnds = false);

class TRunReport {
public:
    void SetSummary(const std::string& info, bool errorIcon, const std::vector<std::string>& details);
    void AddError(TErrorEntry entry) { FExtraErrors.push_back(std::move(entry)); }
    void AddMessage(TReportMessage m);
    void SetCancelled() { FCancelled = true; }
    void SetDeclined() { FDeclined = true; }
    // The run refused to start (a target inside the source): a usage error.
    void SetRefused() { FRefused = true; }
    // Files the run counted as failed (its own count, which includes a single file's error box).
    void SetFailed(unsigned failed) { FFailed = failed; }

    bool HasSummary() const { return FHasSummary; }
    bool Cancelled() const { return FCancelled; }
    bool Declined() const { return FDeclined; }
    // Every error entry: those of the summary, then those the frontend added.
    std::vector<TErrorEntry> Errors() const;
    const std::vector<TErrorEntry>& ExtraErrors() const { return FExtraErrors; }
    const std::vector<TReportMessage>& Messages() const { return FMessages; }

    // 3 cancelled or declined, else 2 refused, else 1 with any error, else 0.
    int ExitStatus() const;
    // "cancelled", "declined", "refused", "errors" or "ok".
    std::string Status() const;

    // The error lines (two per file) and the summary line(s), for standard output.
    std::string Text() const;
    // The whole result as one JSON object (see --help), with a line end.
    std::string Json(const std::string& mode, const std::string& target) const;

private:
    bool FHasSummary = false;
    std::string FSummary;
    bool FSummaryError = false;
    std::vector<std::string> FDetails;
    std::vector<TErrorEntry> FExtraErrors;
    std::vector<TReportMessage> FMessages;
    int FErrorMessages = 0;
    bool FCancelled = false;
    bool FDeclined = false;
    bool FRefused = false;
    unsigned FFailed = 0;
};

}  // namespace qv
