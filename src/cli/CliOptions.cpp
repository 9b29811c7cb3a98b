#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <ostream>

#include "cli/CliTexts.h"
#include "cli/ParserText.h"
#include "cli/TerminalText.h"
#include "core/FileSystem.h"
#include "core/Translate.h"
#include "startup/LangUtils.h"

namespace qv {

namespace {

// Commands, not texts: the same in every language.
const char* const kSynopsis = R"(  qvrestore-cli files    --target DIR [options] SOURCE...
  qvrestore-cli dir      --target DIR [options] SOURCE
  qvrestore-cli schedule --target DIR [options] --date YYYY-MM-DD [--sets MASK] [--drive MASK] BASE
)";
// The shape of the JSON object: names, not texts.
const char* const kJsonSchema =
    R"(  {"mode": "files"|"dir"|"schedule", "target": STR, "status": STATUS, "exit_status": N,
   "summary": STR or null, "counts": {"restored": N, "kept": N, "skipped": N, "failed": N},
   "error_count": N, "errors": [{"file": STR, "text": STR, "reason": STR}, ...],
   "items": [{"source": STR, "archive": STR or null, "member": STR or null, "target": STR or null,
              "kind": "file"|"gzip"|"encrypted"|"member"|"folder", "encrypted": BOOL,
              "state": STATE, "reason": REASON or null, "code": N or null, "code_text": STR or null,
              "system_error": STR or null, "time_diff": N or null, "size": N or null}, ...],
   "messages": [{"kind": "error"|"question", "text": STR, "answer": BOOL (questions)}, ...]})";
const char* const kExamplesFiles = R"(  qvrestore-cli files --target ~/restored /backup/docs/report.docx.gze /backup/docs/notes.txt.gz
  qvrestore-cli files --target ~/restored /backup/arch.zip/sub/a.txt
)";
const char* const kExamplesDir = R"(  qvrestore-cli dir --target ~/restored --password-file ~/.qvpass /backup/docs
  qvrestore-cli dir --target ~/restored --overwrite older /backup/arch.zip/sub
)";
const char* const kExamplesSchedule = R"(  qvrestore-cli schedule --target ~/restored --date 2024-03-01 --sets 'BD*' /backup/sched
  qvrestore-cli schedule --target ~/restored --date 2024-03-01 --drive C /backup/sched
)";

std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::string s = p.lexically_normal().string();
    // "dir/" normalises to "dir/"; the engine adds its own delimiters.
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The help below the options of every mode.
std::string OptionsHelp() {
    using namespace clitexts;
    std::string help;
    for (const char* part : {kHelpPasswords, kHelpQuestions, kHelpOutput}) help += "\n" + Translate(part) + "\n";
    help += "\n" + Translate(kHelpJson1) + "\n" + kJsonSchema + "\n" + Translate(kHelpJsonValues) + "\n";
    for (const char* part : {kHelpStop, kHelpExitStatus}) help += "\n" + Translate(part) + "\n";
    return help;
}

std::string Examples(const char* examples) { return "\n" + Translate(clitexts::kHelpExamples) + "\n" + examples; }

// The values that the parser takes as typed and that are checked after it, so that a wrong one is
// reported in the language in use.
struct TTypedValues {
    std::string Overwrite = "never";
    std::string Tolerance = "2";
    std::string Date;
    std::string Lang;
};

void AddCommonOptions(CLI::App* sub, TCliOptions& o, TTypedValues& typed) {
    using namespace clitexts;
    // A mode makes its help flag before it takes over the option group's name: made again.
    sub->set_help_flag("-h,--help", Translate(kHelpHelp));
    sub->add_option("--target", o.Target, Translate(kHelpTarget))->required()->type_name("DIR");
    sub->add_option("--overwrite", typed.Overwrite, Translate(kHelpOverwrite))
        ->default_str("never")
        ->type_name("always|older|never");
    sub->add_option("--tolerance", typed.Tolerance, Translate(kHelpTolerance))->default_str("2")->type_name("SECONDS");
    sub->add_flag("--ignore-dst", o.IgnoreDst, Translate(kHelpIgnoreDst));
    sub->add_flag_function("--no-unpack", [&o](int64_t) { o.Unpack = false; }, Translate(kHelpNoUnpack));
    sub->add_flag_function("--keep-readonly", [&o](int64_t) { o.OverwriteProtected = false; },
                           Translate(kHelpKeepReadonly));
    sub->add_flag("--yes", o.Yes, Translate(kHelpYes));
    sub->add_flag("--json", o.Json, Translate(kHelpJson));
    sub->add_flag("--quiet", o.Quiet, Translate(kHelpQuiet));
    CLI::Option* file =
        sub->add_option("--password-file", o.PasswordFile, Translate(kHelpPasswordFile))->type_name("FILE");
    CLI::Option* cmd = sub->add_option("--password-command", o.PasswordCommand, Translate(kHelpPasswordCommand))
                           ->type_name("CMD");
    file->excludes(cmd);
    cmd->excludes(file);
    sub->add_option("--lang", typed.Lang, Translate(kHelpLang))->type_name("CODE");
}

// Whole seconds from 0 to 2^31 - 1, digits only.
bool ParseSeconds(const std::string& text, int& seconds) {
    if (text.empty() || text.size() > 10) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 2147483647) return false;
    seconds = static_cast<int>(v);
    return true;
}

// The usage error of a value the parser took as typed; empty when all are good.
std::string CheckTypedValues(const TTypedValues& typed, TCliOptions& o, bool schedule) {
    using namespace clitexts;
    static const std::map<std::string, TOverwriteMode> kOverwrite = {
        {"always", TOverwriteMode::omAlways}, {"older", TOverwriteMode::omOlder}, {"never", TOverwriteMode::omNever}};
    const auto mode = kOverwrite.find(typed.Overwrite);
    if (mode == kOverwrite.end()) return FormatText(Translate(kBadOverwrite), typed.Overwrite);
    o.Overwrite = mode->second;
    if (!ParseSeconds(typed.Tolerance, o.Tolerance)) return FormatText(Translate(kBadTolerance), typed.Tolerance);
    if (schedule && !ParseCalendarDay(typed.Date, o.Date)) return FormatText(Translate(kBadDate), typed.Date);
    if (!typed.Lang.empty() && LangCodeFromText(typed.Lang).empty()) return FormatText(Translate(kBadLang), typed.Lang);
    if (!o.PasswordFile.empty() && !LongFileExists(o.PasswordFile, true))
        return FormatText(Translate(kPasswordFileMissing), o.PasswordFile);
    return {};
}

}  // namespace

bool ParseCalendarDay(const std::string& text, TCalendarDay& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    const int y = std::stoi(text.substr(0, 4));
    const int m = std::stoi(text.substr(5, 2));
    const int d = std::stoi(text.substr(8, 2));
    if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > last) return false;
    day = TCalendarDay{y, m, d};
    return true;
}

TParseOutcome ParseCommandLine(int argc, const char* const* argv, TCliOptions& options, std::ostream& out,
                               std::ostream& err) {
    TCliOptions o;
    TTypedValues typed;

    using namespace clitexts;
    CLI::App app{Translate(kHelpProgram), "qvrestore-cli"};
    WordParserTexts(app);
    app.set_version_flag("--version", std::string("qvrestore-cli ") + QV_VERSION_TEXT, Translate(kHelpVersion));
    app.add_option("--lang", typed.Lang, Translate(kHelpLang))->type_name("CODE");
    app.require_subcommand(1);
    app.footer("\n" + Translate(kHelpModes) + "\n" + kSynopsis + Translate(kSynopsisOptions) + "\n" +
               Examples(kExamplesFiles) + kExamplesDir + kExamplesSchedule + OptionsHelp());

    CLI::App* files = app.add_subcommand("files", Translate(kHelpFilesMode));
    AddCommonOptions(files, o, typed);
    files->add_option("SOURCE", o.Sources, Translate(kHelpFilesSource))->required()->type_name("");
    files->footer(Examples(kExamplesFiles) + OptionsHelp());

    CLI::App* dir = app.add_subcommand("dir", Translate(kHelpDirMode));
    AddCommonOptions(dir, o, typed);
    std::string dirSource;
    dir->add_option("SOURCE", dirSource, Translate(kHelpDirSource))->required()->type_name("");
    dir->footer(Examples(kExamplesDir) + OptionsHelp());

    CLI::App* sched = app.add_subcommand("schedule", Translate(kHelpScheduleMode));
    AddCommonOptions(sched, o, typed);
    sched->add_option("--date", typed.Date, Translate(kHelpDate))->required()->type_name("YYYY-MM-DD");
    sched->add_option("--sets", o.SetMask, Translate(kHelpSets))->type_name("MASK");
    sched->add_option("--drive", o.DriveMask, Translate(kHelpDrive))->type_name("MASK");
    std::string base;
    sched->add_option("BASE", base, Translate(kHelpBase))->required()->type_name("");
    sched->footer(Examples(kExamplesSchedule) + OptionsHelp());

    // A password typed on the command line is refused without being echoed in the usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--password" || a.rfind("--password=", 0) == 0) {
            err << FormatText(Translate(kProgramMessage), Translate(kNoPasswordOption)) << "\n";
            return {false, esUsage};
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The mode's own help when it was asked for after the mode.
        out << app.help();
        return {false, esOk};
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return {false, esOk};
    } catch (const CLI::CallForVersion&) {
        out << "qvrestore-cli " << QV_VERSION_TEXT << "\n";
        return {false, esOk};
    } catch (const CLI::ParseError& e) {
        // What was typed comes back in the message: made safe for the terminal like every name.
        const CLI::App* mode = files->parsed() ? files : dir->parsed() ? dir : sched->parsed() ? sched : nullptr;
        err << TerminalLines(FormatText(Translate(kProgramMessage), UsageErrorText(app, mode, e, argc, argv)))
            << Translate(kSeeHelp) << "\n";
        return {false, esUsage};
    }

    if (files->parsed()) {
        o.Mode = TRestoreMode::rmFiles;
        o.ModeName = "files";
    } else if (dir->parsed()) {
        o.Mode = TRestoreMode::rmDirectory;
        o.ModeName = "dir";
        o.Sources = {dirSource};
    } else {
        o.Mode = TRestoreMode::rmSchedule;
        o.ModeName = "schedule";
        o.Sources = {base};
    }
    if (const std::string wrong = CheckTypedValues(typed, o, sched->parsed()); !wrong.empty()) {
        err << TerminalLines(FormatText(Translate(kProgramMessage), wrong)) << Translate(kSeeHelp) << "\n";
        return {false, esUsage};
    }

    // A source that is not there is the run's to report, with the rest restored; only an empty
    // argument is no source at all.
    for (auto& s : o.Sources) {
        if (s.empty()) {
            err << FormatText(Translate(kProgramMessage), Translate(kSourceEmpty)) << "\n";
            return {false, esUsage};
        }
        s = Absolute(s);
    }
    if (o.Target.empty()) {
        err << FormatText(Translate(kProgramMessage), Translate(kTargetEmpty)) << "\n";
        return {false, esUsage};
    }
    o.Target = Absolute(o.Target);
    // Something that is not a folder cannot become one: no question whether to create it.
    if (TFindData found; GetEntryData(o.Target, true, found) && !found.IsDir()) {
        err << FormatText(Translate(kProgramMessage), FormatText(Translate(kTargetNotAFolder), TerminalSafe(o.Target)))
            << "\n";
        return {false, esUsage};
    }
    if (!o.PasswordFile.empty()) o.PasswordFile = Absolute(o.PasswordFile);
    options = std::move(o);
    return {true, esOk};
}

}  // namespace qv
