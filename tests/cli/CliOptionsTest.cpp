/*
 * Runs the command line parser in-process on made-up argument lists and checks the options, the
 * outcome and the text it prints. The tests go through one helper that builds argv and captures
 * both output streams, except the last, which calls the day parser directly. Files and folders
 * come from a temporary directory per test, because the parser looks at the disk for some
 * arguments, such as the target and the password file. A second fixture switches the language
 * before parsing, so that messages and help can be compared word for word.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/TestSupport.h"
#include "cli/CliOptions.h"
#include "cli/ItemText.h"
#include "core/TranslationFixture.h"

namespace {

using qv::TCliOptions;

// All that one parse leaves behind. The two streams are kept apart because help is looked for in
// Out and usage errors in Err.
struct TParsed {
    qv::TParseOutcome Outcome;
    TCliOptions Options;
    std::string Out, Err;
};

// Takes the arguments by value because the program name is put in front of them. The result owns
// its texts, so it stays usable after argv is gone.
TParsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "qvrestore-cli");
    std::vector<const char*> argv;
    // The pointers are taken after the insert above, which may move the strings. From here on args
    // must not change until the parser has returned, or argv would dangle.
    for (auto& a : args) argv.push_back(a.c_str());
    TParsed p;
    std::ostringstream out, err;
    p.Outcome = qv::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), p.Options, out, err);
    p.Out = out.str();
    p.Err = err.str();
    return p;
}

class CliOptionsTest : public ::testing::Test {
protected:
    // Lays out the paths the tests name. "t", the usual target, is deliberately not among them: a
    // target that does not exist yet must be accepted. The contents hardly matter here; "arch.zip"
    // holds just two letters and serves as an ordinary file with an archive's name.
    void SetUp() override {
        qvtest::WriteText(Dir / "a.txt", "a");
        qvtest::WriteText(Dir / "b.gz", "b");
        qvtest::WriteText(Dir / "arch.zip", "PK");
        qvtest::WriteText(Dir / "pw", "secret\n");
        qvtest::MakeDirs(Dir / "base/set1");
    }
    // Googletest builds a new fixture object for each test, so no test sees files that another one
    // made.
    qvtest::TempDir Dir;
};

// Pins the defaults: existing files are kept, times may differ by 2, and unpacking is on. A
// changed default alters what a plain command does to the user's files, so it has to show up here.
TEST_F(CliOptionsTest, FilesModeWithDefaults) {
    auto p = Parse({"files", "--target", Dir / "t", Dir / "a.txt", Dir / "b.gz"});
    ASSERT_TRUE(p.Outcome.Run) << p.Err;
    const auto& o = p.Options;
    EXPECT_EQ(o.Mode, qv::TRestoreMode::rmFiles);
    EXPECT_EQ(o.ModeName, "files");
    EXPECT_EQ(o.Target, Dir / "t");
    EXPECT_EQ(o.Sources, (std::vector<std::string>{Dir / "a.txt", Dir / "b.gz"}));
    EXPECT_EQ(o.Overwrite, qv::TOverwriteMode::omNever);
    EXPECT_EQ(o.Tolerance, 2);
    EXPECT_FALSE(o.IgnoreDst);
    EXPECT_TRUE(o.Unpack);
    // This flag is the opposite of its option: it is on by default, and --keep-readonly turns it
    // off, as the next test shows.
    EXPECT_TRUE(o.OverwriteProtected);
    EXPECT_FALSE(o.Yes);
    EXPECT_FALSE(o.Json);
    EXPECT_FALSE(o.Quiet);
    EXPECT_TRUE(o.PasswordFile.empty());
    EXPECT_TRUE(o.PasswordCommand.empty());
}

TEST_F(CliOptionsTest, EveryOptionIsTaken) {
    // The values given here differ from the defaults checked above (7200 against 2, "older"
    // against "never", the switches reversed), so an option that is parsed but not stored fails
    // its line.
    auto p = Parse({"dir", "--target", Dir / "t", "--overwrite", "older", "--tolerance", "7200", "--ignore-dst",
                    "--no-unpack", "--keep-readonly", "--yes", "--json", "--quiet", "--password-file", Dir / "pw",
                    Dir.Path()});
    ASSERT_TRUE(p.Outcome.Run) << p.Err;
    const auto& o = p.Options;
    EXPECT_EQ(o.Mode, qv::TRestoreMode::rmDirectory);
    // The source is an absolute path already and has to come through unchanged.
    EXPECT_EQ(o.Sources, std::vector<std::string>{Dir.Path()});
    EXPECT_EQ(o.Overwrite, qv::TOverwriteMode::omOlder);
    EXPECT_EQ(o.Tolerance, 7200);
    EXPECT_TRUE(o.IgnoreDst);
    EXPECT_FALSE(o.Unpack);
    EXPECT_FALSE(o.OverwriteProtected);
    EXPECT_TRUE(o.Yes);
    EXPECT_TRUE(o.Json);
    EXPECT_TRUE(o.Quiet);
    EXPECT_EQ(o.PasswordFile, Dir / "pw");
}

TEST_F(CliOptionsTest, OverwriteWords) {
    // "never" is also the default, so that row shows just that the word is accepted; the other two
    // prove that the word reaches the options.
    for (auto [word, mode] : {std::pair{"always", qv::TOverwriteMode::omAlways},
                              std::pair{"older", qv::TOverwriteMode::omOlder},
                              std::pair{"never", qv::TOverwriteMode::omNever}}) {
        auto p = Parse({"files", "--target", Dir / "t", "--overwrite", word, Dir / "a.txt"});
        ASSERT_TRUE(p.Outcome.Run) << word;
        EXPECT_EQ(p.Options.Overwrite, mode) << word;
    }
}

TEST_F(CliOptionsTest, ScheduleMode) {
    // Uses a leap day on purpose: 2024-02-29 exists, while 2023-02-29 is among the usage errors
    // further down.
    auto p = Parse({"schedule", "--target", Dir / "t", "--date", "2024-02-29", "--sets", "BD*", "--drive", "C",
                    "--password-command", "echo x", Dir / "base"});
    ASSERT_TRUE(p.Outcome.Run) << p.Err;
    const auto& o = p.Options;
    EXPECT_EQ(o.Mode, qv::TRestoreMode::rmSchedule);
    EXPECT_EQ(o.Date.Year, 2024);
    EXPECT_EQ(o.Date.Month, 2);
    EXPECT_EQ(o.Date.Day, 29);
    // The masks are handed on as typed; the star is not expanded while parsing.
    EXPECT_EQ(o.SetMask, "BD*");
    EXPECT_EQ(o.DriveMask, "C");
    EXPECT_EQ(o.PasswordCommand, "echo x");
    EXPECT_EQ(o.Sources, std::vector<std::string>{Dir / "base"});
}

// The commands that write nothing: what each one runs, and no target for any of them.
TEST_F(CliOptionsTest, CommandsThatWriteNothing) {
    // Command says which command runs, Kind what sort of run it is, and Target whether a target
    // has to be left in the options. In the find and versions rows Kind is rkRestore although
    // nothing is restored, so Kind means something only when Command is ccRun.
    struct Case {
        std::vector<std::string> Args;
        qv::TCliCommand Command;
        qv::TRunKind Kind;
        qv::TRestoreMode Mode;
        std::string ModeName;
        bool Target;
    };
    const std::string t = Dir / "t";
    // Two rows differ just in how they treat --target: "list dir" accepts it but leaves the option
    // empty, while "dir --dry-run" keeps it, since a plan depends on what is at the target. With
    // verify the same option is a usage error, tested below.
    const std::vector<Case> cases = {
        {{"verify", "--password-file", Dir / "pw", Dir / "a.txt", Dir / "base"}, qv::TCliCommand::ccRun,
         qv::TRunKind::rkVerify, qv::TRestoreMode::rmFiles, "verify", false},
        {{"list", "files", Dir / "a.txt"}, qv::TCliCommand::ccRun, qv::TRunKind::rkList, qv::TRestoreMode::rmFiles,
         "files", false},
        {{"list", "dir", "--target", t, Dir / "base"}, qv::TCliCommand::ccRun, qv::TRunKind::rkList,
         qv::TRestoreMode::rmDirectory, "dir", false},
        {{"list", "schedule", "--date", "2024-03-01", "--json", Dir / "base"}, qv::TCliCommand::ccRun,
         qv::TRunKind::rkList, qv::TRestoreMode::rmSchedule, "schedule", false},
        {{"dir", "--target", t, "--dry-run", Dir / "base"}, qv::TCliCommand::ccRun, qv::TRunKind::rkPlan,
         qv::TRestoreMode::rmDirectory, "dir", true},
        {{"find", "--name", "*.TXT", Dir / "base"}, qv::TCliCommand::ccFind, qv::TRunKind::rkRestore,
         qv::TRestoreMode::rmFiles, "find", false},
        {{"versions", Dir / "base", "C/docs/a.txt"}, qv::TCliCommand::ccVersions, qv::TRunKind::rkRestore,
         qv::TRestoreMode::rmFiles, "versions", false},
    };
    for (const Case& c : cases) {
        const auto p = Parse(c.Args);
        // Names the row by its first two arguments, so a row added here needs at least two.
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
        // A row that does not parse ends the test, because its options would mean nothing; the
        // rows after it are then not tried.
        ASSERT_TRUE(p.Outcome.Run) << p.Err;
        EXPECT_EQ(p.Options.Command, c.Command);
        EXPECT_EQ(p.Options.Kind, c.Kind);
        EXPECT_EQ(p.Options.Mode, c.Mode);
        EXPECT_EQ(p.Options.ModeName, c.ModeName);
        EXPECT_EQ(p.Options.Target.empty(), !c.Target);
    }
    // The loop has no column for these two, so the rows are parsed again. The mask keeps its
    // capitals: folding case, if wanted, is not done by the parser.
    EXPECT_EQ(Parse({"find", "--name", "*.TXT", Dir / "base"}).Options.NameMask, "*.TXT");
    EXPECT_EQ(Parse({"versions", Dir / "base", "C/docs/a.txt"}).Options.VersionPath, "C/docs/a.txt");
}

// --newer and --date-from count from the start of their day, --older up to the start of its day,
// --date-to to the end of its day (UTC).
TEST_F(CliOptionsTest, DayRanges) {
    // 54 years of 365 days plus 13 leap days give 19723 days from 1970 to the start of 2024;
    // January and February add 31 + 29, which makes 19783. In seconds that is 1709251200.
    const int64_t day = 19783LL * 86400;  // 2024-03-01
    auto p = Parse({"find", "--newer", "2024-03-01", "--older", "2024-03-02", Dir / "base"});
    ASSERT_TRUE(p.Outcome.Run) << p.Err;
    EXPECT_TRUE(p.Options.Times.HasFrom && p.Options.Times.HasTo);
    EXPECT_EQ(p.Options.Times.From, day);
    // --older names 2 March and stops at its start, 1709337600, so the range covers exactly 1
    // March.
    EXPECT_EQ(p.Options.Times.To, day + 86400);
    // The same day as both limits must give one whole day and not an empty range: --date-to moves
    // on to the next midnight, the number that --older gave for 2 March.
    p = Parse({"versions", "--date-from", "2024-03-01", "--date-to", "2024-03-01", Dir / "base", "a.txt"});
    ASSERT_TRUE(p.Outcome.Run) << p.Err;
    EXPECT_EQ(p.Options.Times.From, day);
    EXPECT_EQ(p.Options.Times.To, day + 86400);
    p = Parse({"find", Dir / "base"});
    ASSERT_TRUE(p.Outcome.Run) << p.Err;
    // Without any limit the range has to report itself as open, which is how a search over all
    // times is told from a limited one.
    EXPECT_TRUE(p.Options.Times.Open());
}

TEST_F(CliOptionsTest, RelativePathsBecomeAbsolute) {
    const std::string cwd = Dir.Path();
    // getcwd ends the path with a null, and c_str() below is read up to that null, so the unused
    // rest of the buffer does no harm.
    std::string old(4096, '\0');
    ASSERT_NE(getcwd(old.data(), old.size()), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // Three spellings to tidy up: a trailing slash, a leading "./", and "base/..", which cancels
    // out. "base" exists, made by SetUp.
    auto p = Parse({"files", "--target", "out/", "./a.txt", "base/../b.gz"});
    // The working directory belongs to the whole process, so it is put back before any check that
    // could end the test. Otherwise a failed parse would leave the following tests inside a
    // temporary folder.
    EXPECT_EQ(chdir(old.c_str()), 0);
    ASSERT_TRUE(p.Outcome.Run) << p.Err;
    EXPECT_EQ(p.Options.Target, Dir / "out");
    EXPECT_EQ(p.Options.Sources, (std::vector<std::string>{Dir / "a.txt", Dir / "b.gz"}));
}

// A source that is not there is the run's to report (it restores the rest); a target that exists
// and is not a folder is refused at once.
TEST_F(CliOptionsTest, MissingSourcesRunATargetThatIsAFileDoesNot) {
    // The first source leads through a file, as a path to a member inside an archive does, and the
    // second does not exist at all. Neither may stop the parse.
    auto p = Parse({"files", "--target", Dir / "t", Dir / "arch.zip/sub/a.txt", Dir / "missing.txt"});
    EXPECT_TRUE(p.Outcome.Run) << p.Err;
    p = Parse({"schedule", "--target", Dir / "t", "--date", "2024-03-01", Dir / "nobase"});
    EXPECT_TRUE(p.Outcome.Run) << p.Err;
    // An archive may be part of a source path, but as a target it is a file like any other, so
    // both names are refused.
    for (const std::string& target : {Dir / "a.txt", Dir / "arch.zip"}) {
        p = Parse({"dir", "--target", target, Dir / "base"});
        EXPECT_FALSE(p.Outcome.Run) << target;
        EXPECT_EQ(p.Outcome.Exit, qv::esUsage) << target;
        EXPECT_NE(p.Err.find("--target is not a folder: " + target), std::string::npos) << p.Err;
    }
}

// Checks the outcome for many faulty command lines; the wording of the messages is left to
// UsageErrorWords.
TEST_F(CliOptionsTest, UsageErrorsGiveStatus2) {
    const std::string t = Dir / "t";
    // Apart from its one fault a row is meant to be complete, so that it cannot be refused for
    // another reason. Keep that in mind when an option becomes required: rows lacking it would
    // still pass, but no longer test what they were written for. The schedule rows separate days
    // that do not exist (29 February 2023, month 13) from days written in another form
    // ("2024-1-01", "01.03.2024").
    const std::vector<std::vector<std::string>> bad = {
        {},                                                              // no mode
        {"restore", "--target", t, Dir / "a.txt"},                       // unknown mode
        {"files", Dir / "a.txt"},                                        // no target
        {"files", "--target", t},                                        // no source
        {"files", "--target", "", Dir / "a.txt"},                        // empty target
        {"files", "--target", t, ""},                                    // empty source
        {"files", "--target", t, "--overwrite", "sometimes", Dir / "a.txt"},
        {"files", "--target", t, "--tolerance", "-1", Dir / "a.txt"},
        {"files", "--target", t, "--tolerance", "two", Dir / "a.txt"},
        {"files", "--target", t, "--password-file", Dir / "nofile", Dir / "a.txt"},
        {"files", "--target", t, "--password-file", Dir / "pw", "--password-command", "echo x", Dir / "a.txt"},
        {"dir", "--target", t, Dir / "a.txt", Dir / "b.gz"},              // dir takes one source
        {"schedule", "--target", t, Dir / "base"},                        // no date
        {"schedule", "--target", t, "--date", "2023-02-29", Dir / "base"},
        {"schedule", "--target", t, "--date", "2024-13-01", Dir / "base"},
        {"schedule", "--target", t, "--date", "2024-1-01", Dir / "base"},
        {"schedule", "--target", t, "--date", "01.03.2024", Dir / "base"},
        {"verify"},                                                       // no source
        {"verify", "--target", t, Dir / "a.txt"},                         // verify has no target
        {"list", Dir / "a.txt"},                                          // list needs a mode
        {"list", "dir", "--dry-run", Dir / "base"},                       // a list is no restore
        {"find", "--newer", "2024-02-30", Dir / "base"},
        {"find", Dir / "base", Dir / "a.txt"},                            // find takes one source
        {"versions", Dir / "base"},                                       // no path
        {"versions", "--date-to", "yesterday", Dir / "base", "a.txt"},
    };
    for (const auto& args : bad) {
        auto p = Parse(args);
        // Joins the arguments so that a failure shows which row it came from; for the row without
        // arguments it stays empty.
        std::string line;
        for (auto& a : args) line += a + " ";
        EXPECT_FALSE(p.Outcome.Run) << line;
        EXPECT_EQ(p.Outcome.Exit, qv::esUsage) << line;
        EXPECT_FALSE(p.Err.empty()) << line;
    }
}

// Each usage error says what is wrong in the program's own words, in the language in use; the
// parser's English sentences never reach the user.
struct UsageErrorWords : qvtest::TranslatedTest {
    // A directory of its own, since this fixture does not derive from CliOptionsTest and has none
    // of the files made there.
    qvtest::TempDir Dir;
};

TEST_F(UsageErrorWords, InEnglishGermanAndFrench) {
    // Just these two files are made. "nofile" must stay missing for its row, and "pw" must exist
    // so that the row with both password options fails for their combination and not for a missing
    // file.
    qvtest::WriteText(Dir / "a.txt", "a");
    qvtest::WriteText(Dir / "pw", "pw\n");
    const std::string t = Dir / "t", a = Dir / "a.txt";
    // The expected texts repeat the typed words, option names and mode words untranslated, for
    // these must match what the user can type. A value missing at the end of the line ("--target"
    // last) and a missing option get different messages. 2147483648 is one more than the largest
    // signed 32-bit number, 2147483647, and has to be refused like -1 instead of wrapping round to
    // a negative tolerance.
    struct Case {
        std::vector<std::string> Args;
        std::string En, De, Fr;
    } cases[] = {
        {{}, "a mode is required: files, dir, schedule, verify, list, find or versions",
         "ein Modus fehlt: files, dir, schedule, verify, list, find oder versions",
         "un mode est obligatoire : files, dir, schedule, verify, list, find ou versions"},
        {{"restore", "--target", t, a}, "not a mode: restore (files, dir, schedule, verify, list, find or versions)",
         "kein Modus: restore (files, dir, schedule, verify, list, find oder versions)",
         "pas un mode : restore (files, dir, schedule, verify, list, find ou versions)"},
        {{"find", "--newer", "2024-02-30", Dir.Path()}, "--newer takes a day as YYYY-MM-DD, not 2024-02-30",
         "--newer erwartet einen Tag als YYYY-MM-DD, nicht 2024-02-30",
         "--newer attend un jour au format YYYY-MM-DD, pas 2024-02-30"},
        {{"files", a}, "--target is required", "--target fehlt", "--target est obligatoire"},
        {{"files", "--target", t}, "SOURCE is required", "SOURCE fehlt", "SOURCE est obligatoire"},
        {{"files", a, "--target"}, "--target needs a value", "--target braucht einen Wert", "--target attend une valeur"},
        {{"dir", "--target", t, a, Dir / "b"}, "unexpected argument: " + Dir / "b",
         "unerwartetes Argument: " + Dir / "b", "argument inattendu : " + Dir / "b"},
        {{"files", "--target", t, "--bogus", a}, "unexpected argument: --bogus", "unerwartetes Argument: --bogus",
         "argument inattendu : --bogus"},
        {{"files", "--target", t, "--json=maybe", a}, "--json takes no value", "--json nimmt keinen Wert",
         "--json ne prend pas de valeur"},
        {{"files", "--target", t, "--password-file", Dir / "pw", "--password-command", "x", a},
         "--password-file and --password-command cannot be used together",
         "--password-file und --password-command schließen einander aus",
         "--password-file et --password-command ne peuvent pas être utilisés ensemble"},
        {{"files", "--target", t, "--overwrite", "sometimes", a}, "--overwrite takes always, older or never, not sometimes",
         "--overwrite erwartet always, older oder never, nicht sometimes",
         "--overwrite attend always, older ou never, pas sometimes"},
        {{"files", "--target", t, "--tolerance", "-1", a},
         "--tolerance takes a whole number of seconds (0 or more), not -1",
         "--tolerance erwartet eine ganze Zahl von Sekunden (0 oder mehr), nicht -1",
         "--tolerance attend un nombre entier de secondes (0 ou plus), pas -1"},
        {{"files", "--target", t, "--tolerance", "2147483648", a},
         "--tolerance takes a whole number of seconds (0 or more), not 2147483648",
         "--tolerance erwartet eine ganze Zahl von Sekunden (0 oder mehr), nicht 2147483648",
         "--tolerance attend un nombre entier de secondes (0 ou plus), pas 2147483648"},
        {{"schedule", "--target", t, "--date", "2023-02-29", Dir.Path()}, "--date takes a day as YYYY-MM-DD, not 2023-02-29",
         "--date erwartet einen Tag als YYYY-MM-DD, nicht 2023-02-29",
         "--date attend un jour au format YYYY-MM-DD, pas 2023-02-29"},
        {{"files", "--target", t, "--lang", "..", a}, "--lang takes a language code such as de or fr, not ..",
         "--lang erwartet einen Sprachcode wie de oder fr, nicht ..", "--lang attend un code de langue comme de ou fr, pas .."},
        {{"files", "--target", t, "--password-file", Dir / "nofile", a}, "--password-file: no such file: " + Dir / "nofile",
         "--password-file: keine solche Datei: " + Dir / "nofile", "--password-file : fichier introuvable : " + Dir / "nofile"},
    };
    for (const char* lang : {"en", "de", "fr"}) {
        // Has to come before Parse, which writes the finished message while it runs.
        UseLanguage(lang);
        for (const Case& c : cases) {
            // The first letter is enough to choose the column for these three codes. Another
            // language needs a column and a branch here, or it would be compared with the French
            // text, or with the English one if its code starts with "e".
            const std::string& want = lang[0] == 'e' ? c.En : lang[0] == 'd' ? c.De : c.Fr;
            const auto p = Parse(c.Args);
            EXPECT_EQ(p.Outcome.Exit, qv::esUsage) << want;
            // Compares the first line alone, so further lines may follow the message. Without a
            // line break find gives npos and substr takes the whole text. The program name in
            // front is the same in all languages.
            EXPECT_EQ(p.Err.substr(0, p.Err.find('\n')), "qvrestore-cli: " + want) << lang;
        }
    }
}

// Looks from both sides: German phrases must be present and English labels absent. The first check
// alone would miss a help text that is only partly translated.
TEST_F(UsageErrorWords, TheHelpHasNoEnglishLabelsInGerman) {
    UseLanguage("de");
    // Both the general help and that of one mode are tried, as they are separate texts.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"schedule", "--help"}}) {
        const auto p = Parse(args);
        EXPECT_EQ(p.Outcome.Exit, qv::esOk);
        for (const char* german : {"Aufruf: qvrestore-cli", "Optionen:", "diese Hilfe ausgeben und beenden",
                                   "Exit-Status: 0 alles Verlangte"})
            EXPECT_NE(p.Out.find(german), std::string::npos) << german << "\n" << p.Out;
        // The search is case-sensitive, hence both "OPTIONS" and "Options:". The German
        // "Optionen:" contains neither. Any of these words inside a longer one would count as a
        // hit, so new German help text must avoid them too.
        for (const char* english : {"Usage", "OPTIONS", "Options:", "Positionals", "REQUIRED", "Print this help",
                                    "Subcommands", "Excludes", "terminal prompt", "(default"})
            EXPECT_EQ(p.Out.find(english), std::string::npos) << english << "\n" << p.Out;
    }
}

// What was typed comes back in a usage error only as text that cannot steer the terminal.
TEST_F(CliOptionsTest, UsageErrorsEscapeWhatWasTyped) {
    // ESC followed by "[2J" clears the screen on ANSI terminals. In the second row the literal is
    // split after \x1b because a hex escape takes in every hex digit that follows: unsplit, the
    // "f" of "file" would become part of the number.
    std::vector<std::vector<std::string>> cases = {{"files", "--target", Dir / "t", "--bogus\x1b[2J", Dir / "a.txt"},
                                                   {"files", "--target", Dir / "t", "--password-file", Dir / "no\x1b" "file",
                                                    Dir / "a.txt"}};
#ifndef _WIN32
    // Windows allows no control characters in names, so there such a target is never a file.
    qvtest::WriteText(Dir / "a.txt\x1b", "a file, not a folder");
    // The target has to exist as a file, or it would be accepted as a folder still to be made and
    // no message would repeat its name.
    cases.push_back({"files", "--target", Dir / "a.txt\x1b", Dir / "a.txt"});
#endif
    for (const auto& args : cases) {
        auto p = Parse(args);
        EXPECT_EQ(p.Outcome.Exit, qv::esUsage);
        // The two checks belong together: the raw ESC byte must be gone, and the four visible
        // characters \x1b must stand in its place. Silently dropping the byte would pass the first
        // and fail the second.
        EXPECT_EQ(p.Err.find('\x1b'), std::string::npos) << p.Err;
        EXPECT_NE(p.Err.find("\\x1b"), std::string::npos) << p.Err;
    }
}

// Arguments can be seen in process lists and shell histories, so the option is refused, and the
// message must not spread the value further.
TEST_F(CliOptionsTest, APasswordOnTheCommandLineIsRefusedWithoutEcho) {
    // Covers the value as a separate word and after "=". The last row also lacks target and
    // source, which must not keep the password message from appearing or let the value slip into
    // another one.
    for (auto args : std::vector<std::vector<std::string>>{
             {"files", "--target", Dir / "t", "--password", "hunter2", Dir / "a.txt"},
             {"files", "--target", Dir / "t", "--password=hunter2", Dir / "a.txt"},
             {"dir", "--password", "hunter2"}}) {
        auto p = Parse(args);
        EXPECT_EQ(p.Outcome.Exit, qv::esUsage);
        // The refusal has to name the option to use instead.
        EXPECT_NE(p.Err.find("--password-file"), std::string::npos) << p.Err;
        // Both streams are searched, since an echo in either would show the password.
        EXPECT_EQ((p.Err + p.Out).find("hunter2"), std::string::npos) << p.Err;
    }
}

TEST_F(CliOptionsTest, HelpShowsAnExamplePerModeAndTheExitStatus) {
    auto p = Parse({"--help"});
    // Help is neither a run nor an error: Run is false while Exit is esOk, so a caller must take
    // the status from Exit and not infer a failure from Run.
    EXPECT_FALSE(p.Outcome.Run);
    EXPECT_EQ(p.Outcome.Exit, qv::esOk);
    for (const char* s : {"qvrestore-cli files --target", "qvrestore-cli dir --target",
                          "qvrestore-cli schedule --target", "--password-file", "QVRESTORE_PASSWORD",
                          "Exit status: 0 everything asked for was restored or kept, 1 some items failed",
                          "--yes answers Yes", "\"exit_status\"", "\"items\"", "\"counts\""})
        EXPECT_NE(p.Out.find(s), std::string::npos) << s;
    // Every status, state and reason the JSON can hold is named.
    for (const char* s : {"ok", "errors", "cancelled", "declined", "refused"})
        EXPECT_NE(p.Out.find(std::string("\"") + s + "\""), std::string::npos) << s;
    // Walks the enum by number, so a state inserted before isFailed must appear in the help
    // without a change here. One added after it is not reached until this bound is moved.
    for (int i = 0; i <= static_cast<int>(qv::TItemState::isFailed); ++i) {
        const std::string name = qv::StateName(static_cast<qv::TItemState>(i));
        // The quotes are part of the search, so a name counts only as a JSON value and not as part
        // of an ordinary word in the help.
        EXPECT_NE(p.Out.find("\"" + name + "\""), std::string::npos) << name;
    }
    // Starts at 1, so the cause with value 0 is not asked to have a name in the help. The upper
    // bound works as in the loop above.
    for (int i = 1; i <= static_cast<int>(qv::TItemCause::icSameTarget); ++i) {
        const char* name = qv::CauseName(static_cast<qv::TItemCause>(i));
        // Stops here on null, because the next line adds the name to a std::string, which is
        // undefined for a null pointer.
        ASSERT_NE(name, nullptr) << i;
        EXPECT_NE(p.Out.find(std::string("\"") + name + "\""), std::string::npos) << name;
    }
    // The help of a mode must stand on its own: its own example and the options it shares with the
    // other modes.
    for (const char* mode : {"files", "dir", "schedule"}) {
        auto m = Parse({mode, "--help"});
        EXPECT_EQ(m.Outcome.Exit, qv::esOk);
        EXPECT_NE(m.Out.find(std::string("qvrestore-cli ") + mode + " --target"), std::string::npos) << mode;
        EXPECT_NE(m.Out.find("--keep-readonly"), std::string::npos) << mode;
    }
}

// Century years show the full Gregorian rule: 2000 is divisible by 400 and has a 29 February,
// while 1900 and 2100 are divisible by 100 but not by 400 and have none.
TEST(CalendarDay, ValidAndInvalidDays) {
    qv::TCalendarDay d;
    EXPECT_TRUE(qv::ParseCalendarDay("2000-02-29", d));
    EXPECT_EQ(d.Year, 2000);
    EXPECT_TRUE(qv::ParseCalendarDay("2024-12-31", d));
    EXPECT_EQ(d.Day, 31);
    // 1969-12-31 is a real day but lies before 1970, where the accepted range begins. "2024-01-1x"
    // has the right length and separators, so it fails on its last character alone. What a refused
    // text leaves in d is not checked.
    for (const char* bad : {"1900-02-29", "2100-02-29", "2024-04-31", "2024-00-10", "2024-01-00", "1969-12-31",
                            "2024/01/01", "20240101", "2024-01-1x", ""})
        EXPECT_FALSE(qv::ParseCalendarDay(bad, d)) << bad;
}

}  // namespace
