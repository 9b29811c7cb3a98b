/*
 * Turns the command line into a TCliOptions, or into help, version text or a usage error with its
 * exit status. A CLI11 parser writes simple values straight into the options and leaves those that
 * need a translated error message in TTypedValues. After the parse, the subcommand that was used
 * decides the mode, the typed values are checked and converted, and the paths are made absolute.
 * The help texts are translated while the parser is being built, so the language has to be
 * selected before ParseCommandLine is called.
 */
#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <ostream>

#include "cli/CliTexts.h"
#include "cli/ParserText.h"
#include "cli/TerminalText.h"
#include "core/FileSystem.h"
#include "core/PathText.h"
#include "core/Translate.h"
#include "startup/LangUtils.h"

namespace qv {

namespace {

// Commands, not texts: the same in every language.
const char* const kSynopsis = R"(  qvrestore-cli files    --target DIR [options] SOURCE...
  qvrestore-cli dir      --target DIR [options] SOURCE
  qvrestore-cli schedule --target DIR [options] --date YYYY-MM-DD [--sets MASK] [--drive MASK] BASE
  qvrestore-cli verify   [--password-file FILE | --password-command CMD] SOURCE...
  qvrestore-cli list     files|dir|schedule [--no-unpack] [--json] (the arguments of that mode)
  qvrestore-cli find     [--name MASK] [--newer YYYY-MM-DD] [--older YYYY-MM-DD] SOURCE
  qvrestore-cli versions [--date-from YYYY-MM-DD] [--date-to YYYY-MM-DD] BASE PATH
)";
// The shape of the JSON object: names, not texts.
const char* const kJsonSchema =
    R"(  {"mode": "files"|"dir"|"schedule", "target": STR, "status": STATUS, "exit_status": N,
   "run": "restore"|"plan"|"list", "summary": STR or null,
   "counts": {"restored": N, "kept": N, "skipped": N, "failed": N},
   "decisions": {DECISION: N, ...} (a plan only),
   "error_count": N, "errors": [{"file": STR, "text": STR, "reason": STR}, ...],
   "items": [{"source": STR, "archive": STR or null, "member": STR or null, "target": STR or null,
              "kind": "file"|"gzip"|"encrypted"|"member"|"folder", "encrypted": BOOL,
              "state": STATE, "reason": REASON or null, "code": N or null, "code_text": STR or null,
              "system_error": STR or null, "time_diff": N or null, "size": N or null,
              "stored_size": N or null, "time": N (Unix seconds) or null, "set": STR or null,
              "target_exists": BOOL, "decision": DECISION (a plan only)}, ...],
   "messages": [{"kind": "error"|"question", "text": STR, "answer": BOOL (questions)}, ...]}
  DECISION: "new", "replace", "keep-not-newer", "keep-one-hour", "keep-never", "keep-read-only",
            "refuse-unsafe", "would-fail", "skipped")";
const char* const kExamplesFiles = R"(  qvrestore-cli files --target ~/restored /backup/docs/report.docx.gze /backup/docs/notes.txt.gz
  qvrestore-cli files --target ~/restored /backup/arch.zip/sub/a.txt
)";
const char* const kExamplesDir = R"(  qvrestore-cli dir --target ~/restored --password-file ~/.qvpass /backup/docs
  qvrestore-cli dir --target ~/restored --overwrite older /backup/arch.zip/sub
)";
const char* const kExamplesSchedule = R"(  qvrestore-cli schedule --target ~/restored --date 2024-03-01 --sets 'BD*' /backup/sched
  qvrestore-cli schedule --target ~/restored --date 2024-03-01 --drive C /backup/sched
)";
const char* const kExamplesDryRun = R"(  qvrestore-cli dir --target ~/restored --overwrite older --dry-run /backup/docs
)";
const char* const kExamplesVerify = R"(  qvrestore-cli verify --password-file ~/.qvpass /backup/docs /backup/arch.zip
)";
const char* const kExamplesList = R"(  qvrestore-cli list dir /backup/arch.zip/sub
  qvrestore-cli list schedule --date 2024-03-01 --json /backup/sched
)";
const char* const kExamplesFind = R"(  qvrestore-cli find --name 'report*.docx' --newer 2024-01-01 /backup
)";
const char* const kExamplesVersions = R"(  qvrestore-cli versions --date-from 2024-02-01 --date-to 2024-03-31 /backup/sched C/docs/report.docx
)";

// Makes a path absolute from the current directory and resolves "." and ".." by text alone,
// without following links. In /home/u, "docs/../a/" becomes "/home/u/a/" and then loses its last
// delimiter. A lone "/" keeps its one character, and a path that cannot be made absolute comes
// back as it was.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    // As UTF-8 on every system (a plain string would be taken in the ANSI code page on Windows).
    std::filesystem::path p = std::filesystem::absolute(std::u8string(path.begin(), path.end()), ec);
    if (ec) return path;
    const std::u8string normal = p.lexically_normal().u8string();
    std::string s(normal.begin(), normal.end());
    // "dir/" normalises to "dir/"; the engine adds its own delimiters. A drive's root keeps its own.
    while (s.size() > 1 && s.back() == PathDelim && !(PathDelim == '\\' && s[s.size() - 2] == ':')) s.pop_back();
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

// Each call adds the heading, so the program's own footer calls this for its first block of
// examples and appends the other blocks as plain text.
std::string Examples(const char* examples) { return "\n" + Translate(clitexts::kHelpExamples) + "\n" + examples; }

// The values that the parser takes as typed and that are checked after it, so that a wrong one is
// reported in the language in use.
struct TTypedValues {
    // These initial values are the real defaults: default_str in AddCommonOptions changes just
    // what the help shows, so the two places must agree. They must also be valid, because
    // CheckTypedValues tests them in modes that have no such option, such as verify and find.
    std::string Overwrite = "never";
    std::string Tolerance = "2";
    // Filled by the schedule modes, where --date is required, and empty in the others.
    std::string Date;
    std::string Lang;
    // find and versions: days as typed, with the option they were given with.
    std::vector<std::pair<std::string, std::string>> Days;  // option, value
};

void AddPasswordOptions(CLI::App* sub, TCliOptions& o) {
    using namespace clitexts;
    CLI::Option* file =
        sub->add_option("--password-file", o.PasswordFile, Translate(kHelpPasswordFile))->type_name("FILE");
    CLI::Option* cmd = sub->add_option("--password-command", o.PasswordCommand, Translate(kHelpPasswordCommand))
                           ->type_name("CMD");
    // Giving both options is a parse error, so a parsed command line names one source for the
    // password at most.
    file->excludes(cmd);
    cmd->excludes(file);
}

// A day option of find and versions, checked after the parser like the other typed values.
void AddDayOption(CLI::App* sub, const char* name, const char* help, TTypedValues& typed) {
    // The callback runs during app.parse, after this function has returned. It holds typed by
    // reference and name as a bare pointer, so both must last until then; the callers pass string
    // literals for name.
    sub->add_option_function<std::string>(
           name, [&typed, name](const std::string& v) { typed.Days.emplace_back(name, v); }, Translate(help))
        ->type_name("YYYY-MM-DD");
}

// Runs once for each restore mode and once for each list mode, and binds them all to the same o
// and typed. They do not overwrite each other, because require_subcommand(1) lets a single mode
// through.
void AddCommonOptions(CLI::App* sub, TCliOptions& o, TTypedValues& typed, bool needTarget = true) {
    using namespace clitexts;
    // A mode makes its help flag before it takes over the option group's name: made again.
    sub->set_help_flag("-h,--help", Translate(kHelpHelp));
    CLI::Option* target = sub->add_option("--target", o.Target, Translate(needTarget ? kHelpTarget : kHelpTargetUnused))
                              ->type_name("DIR");
    // The list modes accept --target without asking for it, so the arguments of a restore can be
    // reused behind "list" unchanged.
    if (needTarget) target->required();
    sub->add_option("--overwrite", typed.Overwrite, Translate(kHelpOverwrite))
        ->default_str("never")
        ->type_name("always|older|never");
    sub->add_option("--tolerance", typed.Tolerance, Translate(kHelpTolerance))->default_str("2")->type_name("SECONDS");
    sub->add_flag("--ignore-dst", o.IgnoreDst, Translate(kHelpIgnoreDst));
    // A plain add_flag would store true when the option is given. This one has to clear its field,
    // so without the option the default in TCliOptions stands; --keep-readonly works the same way.
    sub->add_flag_function("--no-unpack", [&o](int64_t) { o.Unpack = false; }, Translate(kHelpNoUnpack));
    sub->add_flag_function("--keep-readonly", [&o](int64_t) { o.OverwriteProtected = false; },
                           Translate(kHelpKeepReadonly));
    sub->add_flag("--yes", o.Yes, Translate(kHelpYes));
    sub->add_flag("--json", o.Json, Translate(kHelpJson));
    sub->add_flag("--quiet", o.Quiet, Translate(kHelpQuiet));
    AddPasswordOptions(sub, o);
    sub->add_option("--lang", typed.Lang, Translate(kHelpLang))->type_name("CODE");
}

// The options of a mode that only its restore has: --dry-run.
void AddRestoreOnlyOptions(CLI::App* sub, TCliOptions& o) {
    // Without the flag Kind keeps its default from TCliOptions, as ParseCommandLine does not set
    // it for a restore.
    sub->add_flag_function("--dry-run", [&o](int64_t) { o.Kind = TRunKind::rkPlan; }, Translate(clitexts::kHelpDryRun));
}

// The three modes below `parent`: the program itself (a restore, or a plan with --dry-run), or
// "list" (the same arguments; no target needed).
struct TModeApps {
    // The parser tree owns the three apps, so these pointers are good just as long as the CLI::App
    // in ParseCommandLine. AddModes sets all three, which is why Parsed can use them without a
    // null check.
    CLI::App* Files = nullptr;
    CLI::App* Dir = nullptr;
    CLI::App* Schedule = nullptr;
    const CLI::App* Parsed() const {
        // Null when none of the three modes was used, for example after find or verify.
        return Files->parsed() ? Files : Dir->parsed() ? Dir : Schedule->parsed() ? Schedule : nullptr;
    }
};

// Declared here and defined at the end of the file. The parser keeps references to dirSource and
// base and writes them during app.parse, so the caller's strings must outlive it. With restore
// false the list variants are built: --target becomes optional and --dry-run is left out.
TModeApps AddModes(CLI::App& parent, TCliOptions& o, TTypedValues& typed, std::string& dirSource, std::string& base,
                   bool restore);

// Whole seconds from 0 to 2^31 - 1, digits only.
bool ParseSeconds(const std::string& text, int& seconds) {
    // Ten digits at most keep v below 10^10, so the int64_t cannot overflow before the range
    // check. "2147483647" passes; "2147483648", "-1", "+5" and the eleven digits of "00000000002"
    // are refused. seconds is written on success alone.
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
    // The first wrong value ends the check, and o may be partly filled by then; ParseCommandLine
    // drops its local copy in that case. The words must match exactly, so "Always" is refused.
    static const std::map<std::string, TOverwriteMode> kOverwrite = {
        {"always", TOverwriteMode::omAlways}, {"older", TOverwriteMode::omOlder}, {"never", TOverwriteMode::omNever}};
    const auto mode = kOverwrite.find(typed.Overwrite);
    if (mode == kOverwrite.end()) return FormatText(Translate(kBadOverwrite), typed.Overwrite);
    o.Overwrite = mode->second;
    if (!ParseSeconds(typed.Tolerance, o.Tolerance)) return FormatText(Translate(kBadTolerance), typed.Tolerance);
    // Other modes leave Date empty, which ParseCalendarDay would refuse, so it is read for the
    // schedule modes alone.
    if (schedule && !ParseCalendarDay(typed.Date, o.Date)) return FormatText(Translate(kBadDate), typed.Date);
    for (const auto& [option, value] : typed.Days) {
        TCalendarDay day;
        if (!ParseCalendarDay(value, day)) return FormatText(Translate(kBadDay), option, value);
        // --newer and --date-from count from the day's start; --older before its start; --date-to
        // up to its end.
        const std::string_view name = option;
        if (name == "--newer" || name == "--date-from") {
            o.Times.HasFrom = true;
            o.Times.From = DayStart(day);
        } else {
            o.Times.HasTo = true;
            // With "--date-to 2024-03-01" the added 86400 seconds move To to the start of
            // 2024-03-02; "--older 2024-03-01" leaves it at the start of 2024-03-01.
            o.Times.To = DayStart(day) + (name == "--date-to" ? 86400 : 0);
        }
    }
    // The code is just validated here, not applied. An empty value looks the same as no --lang at
    // all and passes.
    if (!typed.Lang.empty() && LangCodeFromText(typed.Lang).empty()) return FormatText(Translate(kBadLang), typed.Lang);
    // The path is still as typed here, so a relative one is looked up from the current directory.
    if (!o.PasswordFile.empty() && !LongFileExists(o.PasswordFile, true))
        return FormatText(Translate(kPasswordFileMissing), o.PasswordFile);
    return {};
}

}  // namespace

// Accepts just the form YYYY-MM-DD and real dates from 1970 on. day is left untouched when the
// text is refused.
bool ParseCalendarDay(const std::string& text, TCalendarDay& day) {
    // The length and digit checks must come before std::stoi, which would accept signs and leading
    // spaces and throw on text without a number. Four digits at most also keep the result within
    // an int.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    const int y = std::stoi(text.substr(0, 4));
    const int m = std::stoi(text.substr(5, 2));
    const int d = std::stoi(text.substr(8, 2));
    // The month has to be known to lie in 1 to 12 before it is used as an index into kDays.
    if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 divides by 4 and not by 100, so February has 29 days; 2100 divides by 100 but not by
    // 400 and gets 28; 2000 divides by 400 and gets 29.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > last) return false;
    day = TCalendarDay{y, m, d};
    return true;
}

// No time zone or daylight saving enters: each day counts 86400 seconds, so 2024-03-02 starts
// exactly 86400 after 2024-03-01. The casts to unsigned expect a valid month and day, as
// ParseCalendarDay delivers them.
int64_t DayStart(const TCalendarDay& day) {
    return DaysFromCivil(day.Year, static_cast<unsigned>(day.Month), static_cast<unsigned>(day.Day)) * 86400;
}

TParseOutcome ParseCommandLine(int argc, const char* const* argv, TCliOptions& options, std::ostream& out,
                               std::ostream& err) {
    // The parse fills this local copy, and options receives it just before a successful return, so
    // a refused command line leaves the caller's object as it was. Both locals are declared before
    // app because its options and callbacks refer to them.
    TCliOptions o;
    TTypedValues typed;

    using namespace clitexts;
    CLI::App app{Translate(kHelpProgram), "qvrestore-cli"};
    WordParserTexts(app);
    app.set_version_flag("--version", std::string("qvrestore-cli ") + QV_VERSION_TEXT, Translate(kHelpVersion));
    // The modes get a --lang of their own as well, so it may stand before or after the mode's
    // name; each of them writes typed.Lang.
    app.add_option("--lang", typed.Lang, Translate(kHelpLang))->type_name("CODE");
    // The parse fails with no mode or with two, and the choice of mode after it relies on that.
    app.require_subcommand(1);
    app.footer("\n" + Translate(kHelpModes) + "\n" + kSynopsis + Translate(kSynopsisOptions) + "\n" +
               Examples(kExamplesFiles) + kExamplesDir + kExamplesSchedule + kExamplesDryRun + kExamplesVerify +
               kExamplesList + kExamplesFind + kExamplesVersions + OptionsHelp());

    // dir and schedule take one source each. Their restore and list variants share these strings,
    // which are copied into o.Sources once the mode is known.
    std::string dirSource, base;
    const TModeApps modes = AddModes(app, o, typed, dirSource, base, true);

    CLI::App* verify = app.add_subcommand("verify", Translate(kHelpVerifyMode));
    verify->set_help_flag("-h,--help", Translate(kHelpHelp));
    AddPasswordOptions(verify, o);
    verify->add_option("--lang", typed.Lang, Translate(kHelpLang))->type_name("CODE");
    verify->add_option("SOURCE", o.Sources, Translate(kHelpVerifySource))->required()->type_name("");
    verify->footer(Examples(kExamplesVerify) + "\n" + Translate(kHelpVerifyOutput) + "\n" + Translate(kHelpPasswords) +
                   "\n\n" + Translate(kHelpExitStatus) + "\n");

    CLI::App* list = app.add_subcommand("list", Translate(kHelpListMode));
    list->set_help_flag("-h,--help", Translate(kHelpHelp));
    // "list" alone is an error: it needs files, dir or schedule after it. When one is given, both
    // list and that mode count as parsed.
    list->require_subcommand(1);
    const TModeApps listModes = AddModes(*list, o, typed, dirSource, base, false);
    list->footer(Examples(kExamplesList) + "\n" + Translate(kHelpListOutput) + "\n");

    CLI::App* find = app.add_subcommand("find", Translate(kHelpFindMode));
    find->set_help_flag("-h,--help", Translate(kHelpHelp));
    find->add_option("--name", o.NameMask, Translate(kHelpName))->type_name("MASK");
    AddDayOption(find, "--newer", kHelpNewer, typed);
    AddDayOption(find, "--older", kHelpOlder, typed);
    find->add_option("--lang", typed.Lang, Translate(kHelpLang))->type_name("CODE");
    std::string findSource;
    find->add_option("SOURCE", findSource, Translate(kHelpFindSource))->required()->type_name("");
    find->footer(Examples(kExamplesFind) + "\n" + Translate(kHelpFindOutput) + "\n");

    CLI::App* versions = app.add_subcommand("versions", Translate(kHelpVersionsMode));
    versions->set_help_flag("-h,--help", Translate(kHelpHelp));
    AddDayOption(versions, "--date-from", kHelpDateFrom, typed);
    AddDayOption(versions, "--date-to", kHelpDateTo, typed);
    versions->add_option("--lang", typed.Lang, Translate(kHelpLang))->type_name("CODE");
    std::string versionsBase;
    versions->add_option("BASE", versionsBase, Translate(kHelpBase))->required()->type_name("");
    // PATH goes straight into the options and stays as typed, while BASE becomes a source and is
    // made absolute below.
    versions->add_option("PATH", o.VersionPath, Translate(kHelpVersionPath))->required()->type_name("");
    versions->footer(Examples(kExamplesVersions) + "\n" + Translate(kHelpVersionsOutput) + "\n");

    // A password typed on the command line is refused without being echoed in the usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // The option is matched whole or up to its "=", so --password-file and --password-command
        // pass. This runs before the parser, so the refusal also wins over --help on the same
        // line.
        if (a == "--password" || a.rfind("--password=", 0) == 0) {
            err << FormatText(Translate(kProgramMessage), Translate(kNoPasswordOption)) << "\n";
            return {false, esUsage};
        }
    }
    try {
        // CLI11 reports help, version and errors by throwing. The three CallFor types derive from
        // ParseError, so their handlers must stay ahead of the general one.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The mode's own help when it was asked for after the mode.
        out << app.help();
        // Help and version end with a good status but leave nothing to run, hence false together
        // with esOk.
        return {false, esOk};
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return {false, esOk};
    } catch (const CLI::CallForVersion&) {
        out << "qvrestore-cli " << QV_VERSION_TEXT << "\n";
        return {false, esOk};
    } catch (const CLI::ParseError& e) {
        // What was typed comes back in the message: made safe for the terminal like every name.
        const CLI::App* mode = modes.Parsed()       ? modes.Parsed()
                               : listModes.Parsed() ? listModes.Parsed()
                               : list->parsed()     ? list
                               : verify->parsed()   ? verify
                               : find->parsed()     ? find
                               : versions->parsed() ? versions
                                                    : nullptr;
        // The innermost mode is passed on: listModes is asked before list, because list counts as
        // parsed too when one of its modes does. It is null when the error came before any mode
        // was recognised.
        err << TerminalLines(FormatText(Translate(kProgramMessage), UsageErrorText(app, mode, e, argc, argv)))
            << Translate(kSeeHelp) << "\n";
        return {false, esUsage};
    }

    // From here on exactly one command was parsed. After verify, find or versions, named is modes
    // with none of its three parsed, so the tests on it below fail as they should.
    const TModeApps& named = list->parsed() ? listModes : modes;
    if (list->parsed()) o.Kind = TRunKind::rkList;
    // files and verify have already written their SOURCE list into o.Sources, so unlike the other
    // branches this one copies nothing.
    if (named.Files->parsed() || verify->parsed()) {
        o.Mode = TRestoreMode::rmFiles;
        o.ModeName = "files";
    } else if (named.Dir->parsed()) {
        o.Mode = TRestoreMode::rmDirectory;
        o.ModeName = "dir";
        o.Sources = {dirSource};
    } else if (named.Schedule->parsed()) {
        o.Mode = TRestoreMode::rmSchedule;
        o.ModeName = "schedule";
        o.Sources = {base};
    } else if (find->parsed()) {
        o.Command = TCliCommand::ccFind;
        o.ModeName = "find";
        o.Sources = {findSource};
    } else {
        // One mode is required and the others have been tested above, so this can be nothing but
        // versions.
        o.Command = TCliCommand::ccVersions;
        o.ModeName = "versions";
        o.Sources = {versionsBase};
    }
    // Must follow the chain above, which has put "files" into ModeName for verify as well.
    if (verify->parsed()) {
        o.Kind = TRunKind::rkVerify;
        o.ModeName = "verify";
    }
    // This waits until the mode is known, since the date is checked for schedule alone. The
    // message quotes what was typed, so it goes through TerminalLines before it is printed.
    if (const std::string wrong = CheckTypedValues(typed, o, named.Schedule->parsed()); !wrong.empty()) {
        err << TerminalLines(FormatText(Translate(kProgramMessage), wrong)) << Translate(kSeeHelp) << "\n";
        return {false, esUsage};
    }

    // A source that is not there is the run's to report, with the rest restored; only an empty
    // argument is no source at all.
    for (auto& s : o.Sources) {
        // Being required does not rule this out: a quoted shell variable that is unset arrives as
        // an empty argument. It is refused before Absolute would treat it as a path.
        if (s.empty()) {
            err << FormatText(Translate(kProgramMessage), Translate(kSourceEmpty)) << "\n";
            return {false, esUsage};
        }
        s = Absolute(s);
    }
    // Only a restore and its plan have a target (list takes and ignores one).
    if (o.Command != TCliCommand::ccRun || o.Kind == TRunKind::rkVerify || o.Kind == TRunKind::rkList) {
        // A --target given to list is dropped without any check, so a bad folder there does not
        // stop the listing.
        o.Target.clear();
        // This branch returns before the target checks, so it repeats the step that a restore
        // takes at the end of the function.
        if (!o.PasswordFile.empty()) o.PasswordFile = Absolute(o.PasswordFile);
        options = std::move(o);
        return {true, esOk};
    }
    // The parser's required() asks that --target be given, not that it hold anything, so --target
    // "" gets this far.
    if (o.Target.empty()) {
        err << FormatText(Translate(kProgramMessage), Translate(kTargetEmpty)) << "\n";
        return {false, esUsage};
    }
    o.Target = Absolute(o.Target);
    // Something that is not a folder cannot become one: no question whether to create it.
    if (TFindData found; GetEntryData(o.Target, true, found) && !found.IsDir()) {
        // A target that does not exist yet gets past this test, as GetEntryData then finds no
        // entry and IsDir is not asked. The path alone goes through TerminalSafe, because this
        // message is not passed through TerminalLines.
        err << FormatText(Translate(kProgramMessage), FormatText(Translate(kTargetNotAFolder), TerminalSafe(o.Target)))
            << "\n";
        return {false, esUsage};
    }
    if (!o.PasswordFile.empty()) o.PasswordFile = Absolute(o.PasswordFile);
    options = std::move(o);
    return {true, esOk};
}

namespace {

TModeApps AddModes(CLI::App& parent, TCliOptions& o, TTypedValues& typed, std::string& dirSource, std::string& base,
                   bool restore) {
    using namespace clitexts;
    TModeApps m;
    // Built once, as the end of all three footers: the whole options help for a restore, just the
    // description of the output for list.
    const std::string more = restore ? OptionsHelp() : "\n" + Translate(kHelpListOutput) + "\n";
    m.Files = parent.add_subcommand("files", Translate(restore ? kHelpFilesMode : kHelpListFilesMode));
    AddCommonOptions(m.Files, o, typed, restore);
    // Bound to a vector, so SOURCE may be repeated; dir and schedule bind a single string and take
    // one.
    m.Files->add_option("SOURCE", o.Sources, Translate(kHelpFilesSource))->required()->type_name("");
    m.Files->footer(Examples(restore ? kExamplesFiles : kExamplesList) + more);

    m.Dir = parent.add_subcommand("dir", Translate(restore ? kHelpDirMode : kHelpListDirMode));
    AddCommonOptions(m.Dir, o, typed, restore);
    m.Dir->add_option("SOURCE", dirSource, Translate(kHelpDirSource))->required()->type_name("");
    m.Dir->footer(Examples(restore ? kExamplesDir : kExamplesList) + more);

    m.Schedule = parent.add_subcommand("schedule", Translate(restore ? kHelpScheduleMode : kHelpListScheduleMode));
    AddCommonOptions(m.Schedule, o, typed, restore);
    // The parser makes sure that a date is given; whether it is a real day is settled later in
    // CheckTypedValues.
    m.Schedule->add_option("--date", typed.Date, Translate(kHelpDate))->required()->type_name("YYYY-MM-DD");
    // Both masks go into the options unchecked, and without them the defaults of TCliOptions
    // stand.
    m.Schedule->add_option("--sets", o.SetMask, Translate(kHelpSets))->type_name("MASK");
    m.Schedule->add_option("--drive", o.DriveMask, Translate(kHelpDrive))->type_name("MASK");
    m.Schedule->add_option("BASE", base, Translate(kHelpBase))->required()->type_name("");
    m.Schedule->footer(Examples(restore ? kExamplesSchedule : kExamplesList) + more);
    if (restore) {
        // The list modes do not know --dry-run, so giving it there is a usage error.
        for (CLI::App* a : {m.Files, m.Dir, m.Schedule}) AddRestoreOnlyOptions(a, o);
    }
    return m;
}

}  // namespace

}  // namespace qv
