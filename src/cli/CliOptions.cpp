#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>

#include "core/FileSystem.h"
#include "restore/ZipPath.h"

namespace qv {

namespace {

const char* const kOptionsHelp = R"(
Passwords (for .enc and .gze files and AES-encrypted zip members), first found wins:
  --password-file FILE     the first line of FILE (without its line end)
  --password-command CMD   the first line that CMD, run by /bin/sh -c, writes to its standard output
  QVRESTORE_PASSWORD       the environment variable (removed from the environment at start)
  terminal prompt          on /dev/tty, without echo: type the password and press Enter (OK);
                           press Enter on an empty line to choose s = Skip this file,
                           c = Cancel the restore, o = OK without a password (the file is copied
                           still encrypted, with ".enc" added), or Enter to type again;
                           Ctrl-D or Ctrl-C = Cancel.
  A password from a file, a command or the environment is tried once per encrypted file: a file it
  does not open is reported as an error ("Decryption failed: wrong password or damaged data") and
  the run goes on.
  With no password source and no terminal, every encrypted file is reported as an error
  ("Decryption failed: no password given"). An empty password counts as none.

Questions (create a missing target folder, restore into a non-empty one, start the restore):
  --yes answers Yes. Otherwise they are asked on the terminal (Enter = Yes); without a terminal
  they are answered No and the run ends with exit status 3.

Output: errors and the summary go to standard output ("Error restoring file: PATH", then three
blanks and the reason; then "N files copied"). On a terminal a live line on standard error shows
the current file, bytes done, rate and files done; without a terminal each file's name is written
to standard error as a line instead. --quiet writes only errors and the summary. --json writes one
JSON object to standard output instead of the text summary:
  {"mode": "files"|"dir"|"schedule", "target": STR, "status": "ok"|"errors"|"cancelled"|"declined",
   "exit_status": N, "summary": STR or null, "error_count": N,
   "errors": [{"file": STR or null, "text": STR, "reason": STR or null}, ...],
   "messages": [{"kind": "error"|"info"|"question", "text": STR, "answer": true|false (questions)}]}

Ctrl-C or SIGTERM stops the run: the file being written is abandoned (an existing target stays as it
was), the summary is written and the exit status is 3. A second Ctrl-C ends the program at once.

Exit status: 0 no errors, 1 some files failed, 2 usage, 3 cancelled or declined.
)";

const char* const kExamplesFiles = R"(  qvrestore-cli files --target ~/restored /backup/docs/report.docx.gze /backup/docs/notes.txt.gz
  qvrestore-cli files --target ~/restored /backup/arch.zip/sub/a.txt   # one member of an archive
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

void AddCommonOptions(CLI::App* sub, TCliOptions& o, std::string& overwrite) {
    sub->add_option("--target", o.Target, "folder to restore into (created on request)")
        ->required()
        ->type_name("DIR");
    sub->add_option("--overwrite", overwrite,
                    "existing targets: always, older (only when the backup is newer) or never")
        ->check(CLI::IsMember({"always", "older", "never"}))
        ->default_str("never")
        ->type_name("MODE");
    sub->add_option("--tolerance", o.Tolerance, "seconds a newer backup may differ and still count as equal")
        ->check(CLI::Range(0, 2147483647))
        ->default_str("2")
        ->type_name("SECONDS");
    sub->add_flag("--ignore-dst", o.IgnoreDst, "with --overwrite older: ignore a difference of one hour");
    sub->add_flag_function("--no-unpack", [&o](int64_t) { o.Unpack = false; },
                  "copy .gz and .gze files unchanged instead of unpacking them");
    sub->add_flag_function("--keep-readonly", [&o](int64_t) { o.OverwriteProtected = false; },
                  "do not overwrite write-protected targets (by default their read-only state is "
                  "cleared when --overwrite lets them be replaced)");
    sub->add_flag("--yes", o.Yes, "answer the questions with Yes (see below)");
    sub->add_flag("--json", o.Json, "write the result as one JSON object (schema below)");
    sub->add_flag("--quiet", o.Quiet, "write only errors and the summary");
    CLI::Option* file = sub->add_option("--password-file", o.PasswordFile, "read the password from FILE")
                            ->check(CLI::ExistingFile)
                            ->type_name("FILE");
    CLI::Option* cmd = sub->add_option("--password-command", o.PasswordCommand,
                                       "take the password from the output of CMD")
                           ->type_name("CMD");
    file->excludes(cmd);
    cmd->excludes(file);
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

bool SourceExists(const std::string& path) {
    TFindData data;
    if (GetEntryData(path, true, data)) return true;
    // A member or folder inside an archive: the archive part is an existing file.
    std::string archive = path, member;
    return SplitZipPathOnDisk(archive, member) && LongFileExists(archive, true);
}

TParseOutcome ParseCommandLine(int argc, const char* const* argv, TCliOptions& options, std::ostream& out,
                               std::ostream& err) {
    TCliOptions o;
    std::string overwrite = "never";
    std::string date;

    CLI::App app{"qvrestore-cli restores files from Quorvel backups: plain copies, .gz, .enc and .gze files "
                 "and zip archives (AES-encrypted members included).",
                 "qvrestore-cli"};
    app.set_version_flag("--version", std::string("qvrestore-cli ") + QV_VERSION_TEXT);
    app.require_subcommand(1);
    app.footer(std::string(R"(
Modes (qvrestore-cli MODE --help for each):
  qvrestore-cli files    --target DIR [options] SOURCE...   # backup files, or members as ARCHIVE.zip/path/in/archive
  qvrestore-cli dir      --target DIR [options] SOURCE      # a backup folder, an archive, or ARCHIVE.zip/folder
  qvrestore-cli schedule --target DIR [options] --date YYYY-MM-DD [--sets MASK] [--drive MASK] BASE
options: --overwrite always|older|never (default never)  --tolerance SECONDS (default 2)  --ignore-dst
         --no-unpack   --keep-readonly   --yes   --json   --quiet
         --password-file FILE | --password-command CMD | env QVRESTORE_PASSWORD | terminal prompt (OK/Skip/Cancel)
)") + "\nExamples:\n" + kExamplesFiles + kExamplesDir + kExamplesSchedule + kOptionsHelp);

    CLI::App* files = app.add_subcommand("files", "restore single backup files or archive members into DIR");
    AddCommonOptions(files, o, overwrite);
    files->add_option("SOURCE", o.Sources, "backup files, or members as ARCHIVE.zip/path/in/archive")
        ->required();
    files->footer(std::string("\nExamples:\n") + kExamplesFiles + kOptionsHelp);

    CLI::App* dir = app.add_subcommand("dir", "restore everything below a backup folder, keeping its folders");
    AddCommonOptions(dir, o, overwrite);
    std::string dirSource;
    dir->add_option("SOURCE", dirSource, "a backup folder, an archive, or ARCHIVE.zip/folder")->required();
    dir->footer(std::string("\nExamples:\n") + kExamplesDir + kOptionsHelp);

    CLI::App* sched = app.add_subcommand(
        "schedule", "restore the newest copy of every file of the backup sets below BASE, as of a day");
    AddCommonOptions(sched, o, overwrite);
    sched->add_option("--date", date, "the day to restore: copies written before its end (UTC) count")
        ->required()
        ->type_name("YYYY-MM-DD")
        ->check(CLI::Validator(
            [](std::string& s) {
                TCalendarDay d;
                return ParseCalendarDay(s, d) ? std::string() : std::string("not a date YYYY-MM-DD: ") + s;
            },
            "YYYY-MM-DD"));
    sched->add_option("--sets", o.SetMask, "mask of the backup-set folders, e.g. 'BD*' (default: every set)")
        ->type_name("MASK");
    sched->add_option("--drive", o.DriveMask, "mask of the drive folders inside each set (default: none)")
        ->type_name("MASK");
    std::string base;
    sched->add_option("BASE", base, "the base folder that holds the backup sets")->required();
    sched->footer(std::string("\nExamples:\n") + kExamplesSchedule + kOptionsHelp);

    // A password typed on the command line is refused without being echoed in the usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--password" || a.rfind("--password=", 0) == 0) {
            err << "qvrestore-cli: there is no --password option: a password never goes on the command line.\n"
                   "Use --password-file FILE, --password-command CMD, QVRESTORE_PASSWORD or the prompt.\n";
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
        err << "qvrestore-cli: " << e.what() << "\n";
        err << "Run 'qvrestore-cli --help' for usage.\n";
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
        ParseCalendarDay(date, o.Date);
    }
    static const std::map<std::string, TOverwriteMode> kOverwrite = {
        {"always", TOverwriteMode::omAlways}, {"older", TOverwriteMode::omOlder}, {"never", TOverwriteMode::omNever}};
    o.Overwrite = kOverwrite.at(overwrite);

    // A source that is not there would be passed over silently by the run; a script wants to hear of it.
    for (auto& s : o.Sources) {
        if (s.empty() || !SourceExists(s)) {
            err << "qvrestore-cli: source not found: " << s << "\n";
            return {false, esUsage};
        }
        s = Absolute(s);
    }
    if (o.Mode == TRestoreMode::rmSchedule) {
        if (!LongDirectoryExists(o.Sources[0], true)) {
            err << "qvrestore-cli: BASE is not a folder: " << o.Sources[0] << "\n";
            return {false, esUsage};
        }
    }
    if (o.Target.empty()) {
        err << "qvrestore-cli: --target must not be empty\n";
        return {false, esUsage};
    }
    o.Target = Absolute(o.Target);
    if (!o.PasswordFile.empty()) o.PasswordFile = Absolute(o.PasswordFile);
    options = std::move(o);
    return {true, esOk};
}

}  // namespace qv
