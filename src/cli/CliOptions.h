#pragma once
// What the command line asks for: the mode, its sources, the target and the options of a run.
#include <iosfwd>
#include <string>
#include <vector>

#include "restore/Frontend.h"

namespace qv {

// Exit status of qvrestore-cli.
enum TExitStatus : int {
    esOk = 0,         // no errors
    esErrors = 1,     // some items failed or were not found (or the output could not be written)
    esUsage = 2,      // the command line is wrong
    esCancelled = 3,  // stopped, cancelled at a prompt, or a question was answered No
};

struct TCliOptions {
    TRestoreMode Mode = TRestoreMode::rmFiles;
    std::string ModeName;              // "files", "dir" or "schedule", as typed
    std::string Target;                // absolute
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


}  // namespace qv
