#pragma once
// What the command line asks for: the mode, its sources, the target and the options of a run.
#include <iosfwd>
#include <string>
#include <vector>

#include "restore/BackupSearch.h"
#include "restore/Frontend.h"

namespace qv {

// Exit status of qvrestore-cli.
enum TExitStatus : int {
    esOk = 0,         // no errors
    esErrors = 1,     // some items failed or were not found (or the output could not be written)
    esUsage = 2,      // the command line is wrong
    esCancelled = 3,  // stopped, cancelled at a prompt, or a question was answered No
};

// What the program does: a run of the restore job, or a search.
enum class TCliCommand : int {
    ccRun = 0,       // files, dir, schedule (a restore, or with --dry-run a plan), verify, list
    ccFind = 1,      // find
    ccVersions = 2,  // versions
};

struct TCliOptions {
    TCliCommand Command = TCliCommand::ccRun;
    TRunKind Kind = TRunKind::rkRestore;
    TRestoreMode Mode = TRestoreMode::rmFiles;
    std::string ModeName;              // "files", "dir" or "schedule", as typed ("verify" for a verify)
    std::string Target;                // absolute; empty for the runs and searches without one
    std::vector<std::string> Sources;  // absolute; one for dir and schedule
    TOverwriteMode Overwrite = TOverwriteMode::omNever;
    int Tolerance = 2;
    bool IgnoreDst = false;
    bool Unpack = true;                // --no-unpack clears it
    bool OverwriteProtected = true;    // --keep-readonly clears it
    bool Yes = false;
    bool Json = false;
    bool Quiet = false;
    std::string PasswordFile;
    std::string PasswordCommand;
    TCalendarDay Date;
    std::string SetMask;
    std::string DriveMask;
    // find: the name mask and the times (--newer, --older); versions: the times (--date-from,
    // --date-to) and the path below the sets. Sources holds the folder searched, or the base.
    std::string NameMask;
    TTimeRange Times;
    std::string VersionPath;
};

// Outcome of parsing: either run with the options, or end at once with `Exit`
// (0 after --help or --version, 2 after a usage error; the text has been written).
struct TParseOutcome {
    bool Run = false;
    int Exit = esOk;
};

// Parses argv (argv[0] is the program name). Help and version go to `out`, usage errors to `err`.
TParseOutcome ParseCommandLine(int argc, const char* const* argv, TCliOptions& options, std::ostream& out,
                               std::ostream& err);

// "YYYY-MM-DD" as a real calendar day; false for anything else.
bool ParseCalendarDay(const std::string& text, TCalendarDay& day);
// The start of a calendar day (UTC) in Unix seconds.
int64_t DayStart(const TCalendarDay& day);

}  // namespace qv
