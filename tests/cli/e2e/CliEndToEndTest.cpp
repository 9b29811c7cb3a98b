// qvrestore-cli as a user runs it: on backups made at test time by gzip, 7z and qvmkbackup, without a
// terminal and on a pseudo-terminal, checking exit status, output and what lands in the target.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "CliFixture.h"

namespace {

using namespace clitest;
using qvtest::Quote;

// The five stored files lose their .gz, .gze or .enc suffix on the way out, so each is compared
// byte for byte with the original MakeBackup wrote it from. Target does not exist yet, which is
// why the question about creating it comes up and --yes answers it.
TEST_F(CliTest, DirRestoresEveryStoredForm) {
    MakeBackup(false);
    const TResult r = RunCli({"dir", "--target", Target, "--yes", "--password-file", Dir / "pw", Backup});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    // Files returns the whole sorted tree with a slash after folder names, so this fails on
    // anything extra in the target as well as on a missing file.
    EXPECT_EQ(Files(Target), (std::vector<std::string>{"budget.csv", "notes.txt", "plain.txt", "report.txt", "sub/",
                                                       "sub/deep.bin"}));
    for (const char* f : {"plain.txt", "notes.txt", "report.txt", "budget.csv", "sub/deep.bin"})
        ExpectSame(Dir / "orig/" + f, Target + "/" + f);
    EXPECT_EQ(r.Out, "5 files copied\n");
    // Without a terminal: no live line, but a line per file and the question answered.
    ExpectNoLiveLine(r);
    EXPECT_NE(r.Err.find("Destination directory not found - create? yes (--yes)\n"), std::string::npos);
    // The line on standard error names the source as it is stored, suffix included, not the name
    // it gets in the target.
    EXPECT_NE(r.Err.find(Backup + "/report.txt.gze\n"), std::string::npos);
    // The password shows nowhere.
    EXPECT_EQ((r.Out + r.Err).find(kPassword), std::string::npos);
}

// An archive given as the source of dir is treated like a folder: its members land under the
// target with their own folders, and arch.zip adds no level of its own. MakeBackup stores letters
// without a password and private with AES, so one run has to handle both kinds of member in the
// same archive.
TEST_F(CliTest, DirOfAnArchiveWithAnAesMember) {
    if (!qvtest::HaveTool("7z")) GTEST_SKIP() << "7z missing";
    MakeBackup(true);
    const TResult r = RunCli({"dir", "--target", Target, "--yes", "--password-file", Dir / "pw", Backup + "/arch.zip"});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    ExpectSame(Dir / "z/letters/a.txt", Target + "/letters/a.txt");
    ExpectSame(Dir / "z/private/d.txt", Target + "/private/d.txt");
    EXPECT_EQ(r.Out, "2 files copied\n");
}

// A backup file named on the command line lands under its own name without the stored suffix. A
// member is named by carrying the path on through the archive, and it keeps its folder inside the
// archive: arch.zip/private/d.txt becomes private/d.txt. The target is made and empty beforehand,
// so no question arises and the run needs no --yes.
TEST_F(CliTest, FilesWithMembersAndBackupFiles) {
    if (!qvtest::HaveTool("7z")) GTEST_SKIP() << "7z missing";
    MakeBackup(true);
    ::mkdir(Target.c_str(), 0755);
    const TResult r = RunCli({"files", "--target", Target, "--password-file", Dir / "pw", Backup + "/notes.txt.gz",
                              Backup + "/budget.csv.enc", Backup + "/arch.zip/private/d.txt"});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    EXPECT_EQ(Files(Target), (std::vector<std::string>{"budget.csv", "notes.txt", "private/", "private/d.txt"}));
    ExpectSame(Dir / "z/private/d.txt", Target + "/private/d.txt");
    EXPECT_EQ(r.Out, "3 files copied\n");
}

TEST_F(CliTest, SourcesLongerThanTheSystemPathLimit) {
    // 40 folders of 120 characters: more than 4,096 bytes, made one short step at a time.
    const std::string step(120, 'd');
    std::string deep = Dir.Path();
    // Each step adds a slash and 120 characters, so 40 of them add 121 * 40 = 4,840 characters to
    // the temporary folder's own path. Each single name stays under the usual limit of 255 bytes
    // for one name.
    for (int i = 0; i < 40; ++i) deep += "/" + step;
    ASSERT_GT(deep.size(), 4096u);
    qvtest::WriteText(Dir / "plain.txt", "deep plain");
    qvtest::WriteText(Dir / "inner.txt", "deep member");
    // The member gets the name in/inner.txt, different from the file it is read from, so the
    // restore also has to make the folder in beneath the target.
    ASSERT_EQ(qvtest::Run("python3 -c " + Quote("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                                                   "z.write(sys.argv[2],'in/inner.txt'); z.close()") +
                          " " + Quote(Dir / "arch.zip") + " " + Quote(Dir / "inner.txt")),
              0);
    // Each mkdir and chdir is given just the next name, relative to the folder the script is
    // already in, because a system call refuses the full path once it is over the limit. The
    // copies at the end read from the short absolute path in argv[1] and write to a bare name for
    // the same reason.
    const std::string script =
        "import os,shutil,sys\n"
        "os.chdir(sys.argv[1])\n"
        "for i in range(40):\n"
        "    os.mkdir(sys.argv[2]); os.chdir(sys.argv[2])\n"
        "for f in ('plain.txt', 'arch.zip'): shutil.copy(os.path.join(sys.argv[1], f), f)\n";
    ASSERT_EQ(qvtest::Run("python3 -c " + Quote(script) + " " + Quote(Dir.Path()) + " " + step), 0);
    // Both runs keep the target at index 2, which the loop below relies on when it reads args[2].
    // They need separate targets, or a file restored by the first run would satisfy the check on
    // the second.
    const std::vector<std::vector<std::string>> runs = {
        {"files", "--target", Target + "/files", "--yes", deep + "/plain.txt", deep + "/arch.zip/in/inner.txt"},
        {"dir", "--target", Target + "/dir", "--yes", deep},
    };
    for (const auto& args : runs) {
        const TResult r = RunCli(args);
        EXPECT_EQ(r.Status, 0) << args[0] << "\n" << Dump(r);
        EXPECT_EQ(qvtest::ReadText(args[2] + "/plain.txt"), "deep plain") << args[0];
    }
    EXPECT_EQ(qvtest::ReadText(Target + "/files/in/inner.txt"), "deep member");
    EXPECT_TRUE(qvtest::Exists(Target + "/dir/arch.zip"));  // an archive in a folder is a file of it
}

// With --no-unpack the suffix stays in the target name, and the comparison is with the file in the
// backup, not with the original, since the packed bytes themselves must arrive unchanged.
TEST_F(CliTest, NoUnpackCopiesGzipFilesAsTheyAre) {
    MakeBackup(false);
    ::mkdir(Target.c_str(), 0755);
    const TResult r = RunCli({"files", "--target", Target, "--no-unpack", Backup + "/notes.txt.gz"});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    ExpectSame(Backup + "/notes.txt.gz", Target + "/notes.txt.gz");
}

TEST_F(CliTest, ScheduleTakesTheNewestCopyBeforeTheEndOfTheDay) {
    const std::string base = Dir / "sched";
    qvtest::Run("mkdir -p " + Quote(base + "/BD1/docs") + " " + Quote(base + "/BD2/docs") + " " + Quote(base + "/XY/docs"));
    qvtest::WriteText(base + "/BD1/docs/plan.txt", "one\n");
    qvtest::WriteText(base + "/BD2/docs/plan.txt", "two\n");
    qvtest::WriteText(base + "/XY/docs/plan.txt", "other set\n");
    qvtest::WriteText(Dir / "todo", "todo\n");
    Mk("enc", Dir / "todo", base + "/BD1/docs/todo.txt.enc");
    // The times are set last, because writing a file changes its modification time and the choice
    // of copy depends on it.
    ASSERT_EQ(qvtest::Run("touch -d '2024-03-01 10:00 UTC' " + Quote(base + "/BD1/docs/plan.txt") + " " +
                          Quote(base + "/BD1/docs/todo.txt.enc") + " && touch -d '2024-03-01 12:00 UTC' " +
                          Quote(base + "/BD2/docs/plan.txt") + " && touch -d '2024-03-01 13:00 UTC' " +
                          Quote(base + "/XY/docs/plan.txt")),
              0);
    TResult r = RunCli({"schedule", "--target", Target, "--yes", "--date", "2024-03-01", "--sets", "BD*",
                        "--password-file", Dir / "pw", base});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    EXPECT_EQ(qvtest::ReadText(Target + "/docs/plan.txt"), "two\n");
    EXPECT_EQ(qvtest::ReadText(Target + "/docs/todo.txt"), "todo\n");
    // rfind with position 0 matches at the start of the text and nowhere else. The check stops at
    // the bracket, so what follows in it is left open. The count is 2 because plan.txt counts
    // once, however many sets hold a copy.
    EXPECT_EQ(r.Out.rfind("2 of 2 files copied (", 0), 0u) << r.Out;
    EXPECT_NE(r.Err.find("2 files found - start restore? yes (--yes)"), std::string::npos);

    // A day before every copy: nothing found, an error.
    r = RunCli({"schedule", "--target", Dir / "t2", "--yes", "--date", "2024-02-29", base});
    // Finding nothing is status 1, the same as a run in which files failed, and not the 3 of a
    // declined question.
    EXPECT_EQ(r.Status, 1) << Dump(r);
    EXPECT_NE(r.Err.find("No files found!"), std::string::npos);
}

// With --drive C the folder C inside the set is the root of the restore: C/docs/c.txt becomes
// docs/c.txt, without the letter. What lies under D, or directly in the set like top.txt, is left
// out even though its date fits.
TEST_F(CliTest, ScheduleWithDriveFolders) {
    const std::string base = Dir / "sched";
    qvtest::Run("mkdir -p " + Quote(base + "/BD1/C/docs") + " " + Quote(base + "/BD1/D/docs"));
    qvtest::WriteText(base + "/BD1/C/docs/c.txt", "drive c\n");
    qvtest::WriteText(base + "/BD1/D/docs/d.txt", "drive d\n");
    qvtest::WriteText(base + "/BD1/top.txt", "not in a drive folder\n");
    // All three files get the same time on the chosen day, so the drive folder is the one thing
    // that can decide between them.
    ASSERT_EQ(qvtest::Run("find " + Quote(base) + " -type f -exec touch -d '2024-03-01 10:00 UTC' {} +"), 0);
    const TResult r = RunCli({"schedule", "--target", Target, "--yes", "--date", "2024-03-01", "--drive", "C", base});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    EXPECT_EQ(Files(Target), (std::vector<std::string>{"docs/", "docs/c.txt"}));
}

// Status 2 stands for a command that is refused as given, 3 for a question answered No. The steps
// build on each other: the target must still be missing after the declined run, and is then made
// with a file in it to bring up the second question.
TEST_F(CliTest, ExitStatusOfUsageErrorsAndDeclinedQuestions) {
    MakeBackup(false);
    TResult r = RunCli({"dir", "--target", Target, "--overwrite", "sometimes", Backup});
    EXPECT_EQ(r.Status, 2) << Dump(r);
    // Standard output stays empty on a usage error, so a script that reads it gets no half result.
    EXPECT_EQ(r.Out, "");
    r = RunCli({"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("qvrestore-cli schedule --target"), std::string::npos);

    // No terminal and no --yes: the question to create the target is answered No.
    r = RunCli({"dir", "--target", Target, Backup});
    EXPECT_EQ(r.Status, 3) << Dump(r);
    EXPECT_FALSE(qvtest::Exists(Target));
    EXPECT_NE(r.Err.find("Destination directory not found - create? no"), std::string::npos);
    // A non-empty target in mode Directory asks again.
    qvtest::Run("mkdir -p " + Quote(Target) + " && touch " + Quote(Target + "/x"));
    // Without --yes and without a terminal this question is answered No as well. A declined run
    // still writes its JSON object, so a caller can tell the reason from the status field as well
    // as from the exit status.
    r = RunCli({"dir", "--target", Target, "--json", Backup});
    EXPECT_EQ(r.Status, 3) << Dump(r);
    EXPECT_NE(r.Out.find("\"status\": \"declined\""), std::string::npos) << r.Out;
    // A target inside the source is refused.
    r = RunCli({"dir", "--target", Backup + "/sub/inner", "--yes", Backup});
    // --yes does not help here: the refusal is no question, so the status is 2 and not 3.
    EXPECT_EQ(r.Status, 2) << Dump(r);
    EXPECT_FALSE(qvtest::Exists(Backup + "/sub/inner/plain.txt"));
}

TEST_F(CliTest, SomeFilesFailedGivesStatus1AndTheErrorLines) {
    MakeBackup(false);
    // A damaged gzip file: its trailer does not match.
    auto gz = qvtest::ReadAll(Backup + "/notes.txt.gz");
    // A gzip file ends in four bytes of CRC-32 and four bytes of length, so the sixth byte from
    // the end lies in the CRC. XOR with a value other than zero is sure to change it. The packed
    // data stays intact and the damage shows up only when the trailer is compared, after all of
    // the content has been unpacked.
    gz[gz.size() - 6] ^= 0x55;
    qvtest::WriteAll(Backup + "/notes.txt.gz", gz);
    const TResult r = RunCli({"dir", "--target", Target, "--yes", "--password-file", Dir / "pw", Backup});
    ASSERT_EQ(r.Status, 1) << Dump(r);
    EXPECT_NE(r.Out.find("Error restoring file: " + Backup + "/notes.txt.gz\n   "), std::string::npos) << r.Out;
    // Five files less the damaged one leave four; the failure does not end the run.
    EXPECT_NE(r.Out.find("4 files copied - 1 errors\n"), std::string::npos) << r.Out;
    // The content had unpacked in full before the check failed, so this shows that a file with a
    // bad checksum does not stay in the target under its final name.
    EXPECT_FALSE(qvtest::Exists(Target + "/notes.txt"));
    ExpectSame(Dir / "orig/report.txt", Target + "/report.txt");
}

TEST_F(CliTest, JsonIsOneObjectThatParses) {
    MakeBackup(false);
    // Names that need escaping: a quote and a backslash survive the run (names on disk are kept as
    // they are); a backslash in the name of a file that fails is written into an error.
    qvtest::Run("mv " + Quote(Backup + "/plain.txt") + " " + Quote(Backup + "/we\"ird.txt"));
    // The backup now holds six files: two unencrypted copies of plain.txt, notes.txt.gz,
    // sub/deep.bin and the two encrypted ones. Without a password the last two fail, which gives
    // the 4 copied and 2 errors expected below.
    qvtest::Run("cp " + Quote(Backup + "/we\"ird.txt") + " " + Quote(Backup + "/back\\slash.txt"));
    qvtest::Run("mv " + Quote(Backup + "/budget.csv.enc") + " " + Quote(Backup + "/bud\\get.csv.enc"));
    const TResult r = RunCli({"dir", "--target", Target, "--yes", "--json", Backup});  // no password
    ASSERT_EQ(r.Status, 1) << Dump(r);
    qvtest::WriteText(Dir / "out.json", r.Out);
    // json.tool exits with an error on anything after the first value, so a stray progress or
    // summary line on standard output would fail here, not just broken escaping.
    ASSERT_EQ(qvtest::Run("python3 -m json.tool " + Quote(Dir / "out.json") + " >/dev/null"), 0) << r.Out;
    // The errors are sorted by file so that the expected text does not depend on the order in
    // which the files are restored. The text of each error is rebuilt from its file field, which
    // proves that both carry the same unescaped name. The answer is read with get, because a
    // message without one would otherwise stop the script.
    const std::string script =
        "import json,sys\n"
        "j=json.load(open(sys.argv[1]))\n"
        "print(j['mode'], j['status'], j['exit_status'], j['error_count'], j['summary'])\n"
        "for e in sorted(j['errors'], key=lambda e: e['file']):\n"
        "  print(e['file'].rsplit('/',1)[1], e['text'] == 'Error restoring file: ' + e['file'], bool(e['reason']))\n"
        "print([(m['kind'], m.get('answer')) for m in j['messages']])\n";
    qvtest::WriteText(Dir / "check.py", script);
    std::string out;
    ASSERT_EQ(qvtest::Run("python3 " + Quote(Dir / "check.py") + " " + Quote(Dir / "out.json"), &out), 0);
    // The first line reads as mode, status, exit status, error count and summary. The one message
    // is the question about creating the target, and --yes is recorded as the answer true.
    EXPECT_EQ(out,
              "dir errors 1 2 4 files copied - 2 errors\n"
              "bud\\get.csv.enc True True\n"
              "report.txt.gze True True\n"
              "[('question', True)]\n");
    EXPECT_NE(r.Out.find("Decryption failed: no password given"), std::string::npos);
    ExpectSame(Dir / "orig/plain.txt", Target + "/we\"ird.txt");
    ExpectSame(Dir / "orig/plain.txt", Target + "/back\\slash.txt");
}

// In quiet mode the answered question and the line per file both disappear from standard error.
// Error lines and the summary go to standard output, so standard error stays empty even in the
// second run, where a file fails.
TEST_F(CliTest, QuietWritesOnlyErrorsAndTheSummary) {
    MakeBackup(false);
    TResult r = RunCli({"dir", "--target", Target, "--yes", "--quiet", "--password-file", Dir / "pw", Backup});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    EXPECT_EQ(r.Out, "5 files copied\n");
    EXPECT_EQ(r.Err, "");
    r = RunCli({"files", "--target", Dir / "t2", "--yes", "--quiet", Backup + "/budget.csv.enc", Backup + "/plain.txt"});
    EXPECT_EQ(r.Status, 1) << Dump(r);
    // The whole output is compared: the error with its indented reason comes first, the summary
    // last. The summary keeps the plural form for a count of one.
    EXPECT_EQ(r.Out, "Error restoring file: " + Backup + "/budget.csv.enc\n   Decryption failed: no password given\n"
                     "1 files copied - 1 errors\n");
    EXPECT_EQ(r.Err, "");
}

// Every password source, a wrong password and none at all.
TEST_F(CliTest, PasswordSources) {
    // The three sources are two encrypted files and one that needs no password, so every case also
    // shows that a password problem leaves the other file alone.
    MakeBackup(false);
    const std::vector<std::string> encrypted = {Backup + "/budget.csv.enc", Backup + "/report.txt.gze",
                                                Backup + "/plain.txt"};
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        clitest::TEnv Env;
        int Status;
        const char* Reason;  // of both encrypted files, when they fail
    };
    // A file given by option takes precedence over the environment, shown by a wrong value in the
    // variable that does no harm. A password command that exits with an error counts as no
    // password, not as a wrong one, so its reason is the same as in the last case.
    const TCase cases[] = {
        {"file", {"--password-file", Dir / "pw"}, {}, 0, nullptr},
        {"env", {}, {{"QVRESTORE_PASSWORD", kPassword}}, 0, nullptr},
        {"command", {"--password-command", "cat " + Quote(Dir / "pw")}, {}, 0, nullptr},
        {"file wins over env", {"--password-file", Dir / "pw"}, {{"QVRESTORE_PASSWORD", "nope"}}, 0, nullptr},
        {"wrong", {"--password-file", Dir / "wrongpw"}, {}, 1, "Decryption failed: wrong password or damaged data"},
        {"failing command", {"--password-command", "exit 4"}, {}, 1, "Decryption failed: no password given"},
        {"none", {}, {{"QVRESTORE_PASSWORD", clitest::kUnset}}, 1, "Decryption failed: no password given"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case restores into a folder of its own, pt0 to pt6. In a shared one the files of an
        // earlier success would hide a later failure.
        const std::string target = Dir / ("pt" + std::to_string(n++));
        std::vector<std::string> args = {"files", "--target", target, "--yes"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), encrypted.begin(), encrypted.end());
        const TResult r = RunCli(args, c.Env);
        EXPECT_EQ(r.Status, c.Status) << c.Name << "\n" << Dump(r);
        // Checked before the cases part ways: plain.txt arrives whether or not the password works.
        ExpectSame(Dir / "orig/plain.txt", target + "/plain.txt");
        if (c.Reason == nullptr) {
            ExpectSame(Dir / "orig/budget.csv", target + "/budget.csv");
            ExpectSame(Dir / "orig/report.txt", target + "/report.txt");
            EXPECT_EQ(r.Out, "3 files copied\n") << c.Name;
        } else {
            // Each encrypted file is an error of its own; nothing of it lands in the target.
            for (const char* f : {"budget.csv.enc", "report.txt.gze"})
                EXPECT_NE(r.Out.find("Error restoring file: " + Backup + "/" + f + "\n   " + c.Reason + "\n"),
                          std::string::npos)
                    << c.Name << "\n" << r.Out;
            EXPECT_EQ(Files(target), std::vector<std::string>{"plain.txt"}) << c.Name;
        }
        EXPECT_EQ((r.Out + r.Err).find(kPassword), std::string::npos) << c.Name;
    }
}

// Ctrl-C while a large file is copied: the file is abandoned, nothing of it stays, the summary comes.
// What reaches the disk when, seen in the system calls: a file that replaces another is flushed
// before its rename; new files are flushed once, with their file system, before the summary.
TEST_F(CliTest, ReplacedFilesAreOnDiskBeforeTheRenameAndNewOnesBeforeTheSummary) {
    // strace can be installed and still be forbidden to trace, as in some containers, so it is
    // tried on a harmless command before the test relies on it.
    if (!qvtest::HaveTool("strace") || qvtest::Run("strace -f -o /dev/null true") != 0) GTEST_SKIP() << "no strace here";
    qvtest::Run("mkdir -p " + Quote(Backup) + " " + Quote(Target));
    qvtest::WriteText(Backup + "/new.txt", "new");
    qvtest::WriteText(Backup + "/old.txt", "replacement");
    // This file makes old.txt a replacement, while new.txt has no counterpart in the target. The
    // run therefore goes through both ways of putting a file in place.
    qvtest::WriteText(Target + "/old.txt", "the user's file");
    const std::string trace = Dir / "trace";
    // The leak checker of the sanitizer build cannot run under a tracer.
    ASSERT_EQ(qvtest::Run("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -s 64 -e trace=fdatasync,fsync,syncfs,sync,renameat,renameat2,linkat,write -o " +
                          Quote(trace) + " " + Quote(clitest::CliPath()) + " dir --target " + Quote(Target) +
                          " --yes --quiet --overwrite always " + Quote(Backup) + " </dev/null"),
              0);
    EXPECT_EQ(qvtest::ReadText(Target + "/old.txt"), "replacement");
    // The trace is reduced to a list of short marks in the order of the calls, such as
    // "linkat(new", "renameat(old" or "summary". The checks below then compare positions in it.
    std::vector<std::string> calls;
    {
        std::istringstream in(qvtest::ReadText(trace));
        for (std::string line; std::getline(in, line);) {
            if (line.find("= -1") != std::string::npos) continue;  // tried and refused (a name taken)
            // "sync(" is also the tail of "fdatasync(" and "fsync(", so it has to come after them
            // in this list. The break after the first match keeps one call from being counted
            // twice.
            for (const char* call : {"fdatasync(", "fsync(", "syncfs(", "sync(", "linkat(", "renameat(", "renameat2("})
                if (line.find(call) != std::string::npos) {
                    // The name counts only in quotes and in full, so a call on a file under
                    // another, temporary name gets a mark without new or old.
                    const bool named = line.find("\"new.txt\"") != std::string::npos || line.find("\"old.txt\"") != std::string::npos;
                    calls.push_back(std::string(call) + (named ? (line.find("new.txt") != std::string::npos ? "new" : "old") : ""));
                    break;
                }
            // The write that carries the summary is recognised by its text; strace shows up to 64
            // bytes of a string, enough for these words.
            if (line.find("files copied") != std::string::npos) calls.push_back("summary");
        }
    }
    // Returns the position of the first such mark, or calls.size() when there is none. A missing
    // call would thus look like a very late one, so a mark has to be proved present before a
    // comparison in which it is the later side means anything.
    auto at = [&](const std::string& what) {
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), what) - calls.begin());
    };
    const std::string all = ::testing::PrintToString(calls);
    ASSERT_LT(at("summary"), calls.size()) << all;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fdatasync("), 1) << all;  // the replaced file only
    // Either form of the call will do. The one that was not used yields calls.size(), so the
    // minimum picks the one that was.
    const size_t rename = std::min(at("renameat(old"), at("renameat2(old"));
    ASSERT_LT(rename, calls.size()) << all;
    EXPECT_LT(at("fdatasync("), rename) << all;
    // The new file gets its name through linkat, which fails when the name is taken instead of
    // replacing what is there.
    const size_t link = at("linkat(new");
    ASSERT_LT(link, calls.size()) << all;
    // Being later than both the link and the rename, the one syncfs covers both names. The next
    // check also proves that it took place at all, since a missing call would sit behind the
    // summary.
    EXPECT_GT(at("syncfs("), std::max(link, rename)) << all;
    EXPECT_LT(at("syncfs("), at("summary")) << all;
}

TEST_F(CliTest, InterruptDuringALargeFile) {
    qvtest::Run("mkdir -p " + Quote(Backup) + " " + Quote(Target));
    const std::string big = Backup + "/big.bin";
    qvtest::WriteText(big, "");
    // The file takes up almost no disk space but is long enough for the copy to be still going
    // when the signal comes. The LL matters: 4 << 30 is 2 to the power of 32 and does not fit a
    // 32-bit int.
    ASSERT_EQ(::truncate(big.c_str(), 4LL << 30), 0);  // sparse 4 GiB
    // Both signals must stop the run in the same way. The second round can use the same target
    // because the first has to leave it empty.
    for (int sig : {SIGINT, SIGTERM}) {
        clitest::TRunningCli cli({"files", "--target", Target, big});
        // The signal may be sent only once the line for this file has appeared, which shows that
        // the run has reached it.
        ASSERT_TRUE(cli.WaitForErr(big + "\n"));
        // Held still while the signal arrives, so the copy has barely begun when it is seen.
        cli.Signal(SIGSTOP);
        // A signal sent to a stopped process stays pending and is delivered when SIGCONT lets it
        // run again.
        cli.Signal(sig);
        cli.Signal(SIGCONT);
        const TResult r = cli.Finish();
        // A run stopped by a signal ends with the same status as a declined question, and still
        // writes a summary that does not count the abandoned file.
        EXPECT_EQ(r.Status, 3) << Dump(r);
        EXPECT_NE(r.Out.find("0 files copied"), std::string::npos) << Dump(r);
        EXPECT_NE(r.Err.find("Stopping"), std::string::npos) << Dump(r);
        // No target, and no pending file left behind in the target folder.
        EXPECT_EQ(Files(Target), std::vector<std::string>{}) << sig;
    }
}

// On a terminal: the question and the password prompt, no echo, and the live line.
TEST_F(CliTest, OnATerminal) {
    MakeBackup(false);
    // Each pair holds the prompt to wait for and the text typed in reply. An empty line takes the
    // capital letter in [Y/n], so it means yes. The password is typed once although two files need
    // it, so the first entry has to serve for both.
    const TResult r = clitest::RunCliOnTerminal(
        {"files", "--target", Target, Backup + "/budget.csv.enc", Backup + "/report.txt.gze"},
        {{"create? [Y/n] ", "\n"}, {"Password (", kPassword + "\n"}}, {{"QVRESTORE_PASSWORD", clitest::kUnset}});
    ASSERT_EQ(r.Status, 0) << r.Out;
    ExpectSame(Dir / "orig/budget.csv", Target + "/budget.csv");
    ExpectSame(Dir / "orig/report.txt", Target + "/report.txt");
    EXPECT_NE(r.Out.find("To restore encrypted file:"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find(kPassword), std::string::npos) << r.Out;  // never echoed
    EXPECT_NE(r.Out.find("2 files copied"), std::string::npos);
    // The live line: drawn with a carriage return and cleared at the end.
    EXPECT_NE(r.Out.find("%] "), std::string::npos) << r.Out;
    // The carriage return goes back to the start of the line and the escape sequence ESC [ K
    // erases from there to its end, so no rest of the live line stays beside later text.
    EXPECT_NE(r.Out.find("\r\x1b[K"), std::string::npos);
}

// An empty password does not count as an attempt but leads to a second question, and c there
// cancels. Cancelling ends the whole run and not just this file: plain.txt comes last and needs no
// password, yet it is not copied. --yes covers the question about the target but does not stop the
// password prompt.
TEST_F(CliTest, CancelAtThePromptEndsTheRun) {
    MakeBackup(false);
    const TResult r = clitest::RunCliOnTerminal(
        {"files", "--target", Target, "--yes", Backup + "/budget.csv.enc", Backup + "/report.txt.gze",
         Backup + "/plain.txt"},
        {{"Password (", "\n"}, {"Enter = type the password: ", "c\n"}}, {{"QVRESTORE_PASSWORD", clitest::kUnset}});
    EXPECT_EQ(r.Status, 3) << r.Out;
    EXPECT_FALSE(qvtest::Exists(Target + "/budget.csv"));
    EXPECT_FALSE(qvtest::Exists(Target + "/plain.txt"));
}

}  // namespace
