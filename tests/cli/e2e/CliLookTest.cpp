// The commands that write nothing, as a user runs them: verify, list, --dry-run, find and versions,
// on backups made at test time by gzip, 7z, Python's zipfile and qvmkbackup.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "CliFixture.h"

namespace {

using namespace clitest;
using qvtest::Quote;

// Every path below `root` with its size and time.
std::set<std::string> Snapshot(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st = {};
        // lstat describes a symbolic link itself and not the file it points to, so a replaced link
        // would show up too.
        lstat(e.path().c_str(), &st);
        out.insert(e.path().string() + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime));
    }
    return out;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the line ends and yields no empty entry after the last one, so the size of the
    // result is the number of lines.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

// The last field of each line (the path).
std::vector<std::string> Paths(const std::string& text, const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& line : SortedLines(text)) {
        // Everything before the first occurrence of root is cut off, such as date, size and stored
        // form. A line without root is dropped.
        const size_t at = line.find(root);
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    // SortedLines ordered the lines by their leading columns; with those gone, the paths need
    // sorting again.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(CliTest, VerifyRealBackupsFindsNothingWrong) {
    if (!qvtest::HaveTool("7z")) GTEST_SKIP() << "7z missing";
    MakeBackup(true);
    // Taken after the backup is made and compared after the run, over the whole temporary folder,
    // so a stray file beside the backup would be noticed as well as a change inside it.
    const auto before = Snapshot(Dir.Path());
    const TResult r = RunCli({"verify", "--password-file", Dir / "pw", Backup, Backup + "/arch.zip"});
    EXPECT_EQ(r.Status, 0) << Dump(r);
    // The folder's files (the archive among them as a file) and the archive's two members.
    EXPECT_EQ(r.Out, "8 files checked\n") << Dump(r);
    EXPECT_EQ(Snapshot(Dir.Path()), before);
    EXPECT_EQ((r.Out + r.Err).find(kPassword), std::string::npos);
}

// Every damaged file of the hostile-input generator is named with the restore's result text; exit 1;
// nothing is written anywhere, the working folder included.
TEST_F(CliTest, VerifyOverTheHostileInputs) {
    // The generator belongs to the source tree, so the test is skipped where that is not at hand.
    const std::string script = qvtest::SourceDir() + "/scripts/make-hostile-inputs.py";
    if (!qvtest::Exists(script)) GTEST_SKIP() << "no generator";
    ASSERT_EQ(qvtest::Run("python3 " + Quote(script) + " " + Quote(Dir / "in")), 0);
    std::set<std::string> damaged, sound;
    std::ifstream tsv(Dir / "in/expected.tsv");
    for (std::string line; std::getline(tsv, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The file name is the first field of the tab-separated line. Lines that are empty or
        // start with # carry no case.
        const std::string file = line.substr(0, line.find('\t'));
        if (line.find("\tengine\t") != std::string::npos) continue;  // made by the engine tests, not here
        // A field that is exactly 0 marks an input expected to succeed; every other line that gets
        // this far counts as damaged.
        const bool ok = line.find("\t0\t") != std::string::npos;
        (ok ? sound : damaged).insert(file);
    }
    // Without this, a generator that wrote little or nothing would let the loop over the damaged
    // files pass without checking anything.
    ASSERT_GT(damaged.size(), 20u);
    std::vector<std::string> args = {"verify", "--password-file", Dir / "wrongpw"};
    // Each input is passed as a source of its own, so an archive is opened and its members are
    // checked. As a file found in a folder it would be checked only as a whole. The table of
    // expectations is no input and stays out.
    for (const auto& e : fs::directory_iterator(Dir / "in"))
        if (e.path().filename() != "expected.tsv") args.push_back(e.path().string());
    // The generator has finished by now, so any difference after the run comes from verify.
    const auto before = Snapshot(Dir.Path());
    const TResult r = RunCli(args);
    EXPECT_EQ(r.Status, 1) << Dump(r);
    EXPECT_EQ(Snapshot(Dir.Path()), before) << "something was written";
    for (const std::string& file : damaged)
        EXPECT_NE(r.Out.find("Error checking file: " + Dir / "in/" + file), std::string::npos) << file << "\n" << Dump(r);
    // A sound file beside the damaged ones is not reported.
    EXPECT_EQ(r.Out.find("Error checking file: " + Dir / "in/comment.zip"), std::string::npos) << Dump(r);
    EXPECT_NE(r.Out.find("files checked - "), std::string::npos) << Dump(r);
}

// list takes the mode as its next argument and chooses sources the way the restore does: the
// archive is one file when its folder is given, and its members appear when it is named itself.
TEST_F(CliTest, ListNamesWhatARestoreWouldTake) {
    if (!qvtest::HaveTool("7z")) GTEST_SKIP() << "7z missing";
    MakeBackup(true);
    TResult r = RunCli({"list", "dir", Backup});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    EXPECT_EQ(Paths(r.Out, Backup), (std::vector<std::string>{Backup + "/arch.zip", Backup + "/budget.csv.enc",
                                                               Backup + "/notes.txt.gz", Backup + "/plain.txt",
                                                               Backup + "/report.txt.gze", Backup + "/sub/deep.bin"}));
    EXPECT_NE(r.Out.find("  gzip+AES  " + Backup + "/report.txt.gze\n"), std::string::npos) << r.Out;
    // The stored form is padded to eight characters, the length of gzip+AES, and two spaces
    // follow. AES is therefore followed by seven spaces, which keeps the paths in one column.
    EXPECT_NE(r.Out.find("  AES       " + Backup + "/budget.csv.enc\n"), std::string::npos) << r.Out;
    // The count goes to standard error, so standard output holds nothing but one line per file.
    EXPECT_NE(r.Err.find("6 files ("), std::string::npos) << Dump(r);
    EXPECT_FALSE(qvtest::Exists(Target));

    // Inside an archive, as JSON.
    r = RunCli({"list", "dir", "--json", Backup + "/arch.zip"});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    EXPECT_NE(r.Out.find("\"run\": \"list\""), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\"source\": \"" + Backup + "/arch.zip/private/d.txt\""), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\"encrypted\": true"), std::string::npos) << r.Out;
    // plain.txt lies beside the archive and not in it, so it must not turn up in this listing.
    EXPECT_EQ(r.Out.find("\"source\": \"" + Backup + "/plain.txt\""), std::string::npos) << r.Out;

    // A schedule: the chosen copy with its set.
    const std::string base = Dir / "sched";
    qvtest::Run("mkdir -p " + Quote(base + "/BD1/docs") + " " + Quote(base + "/BD2/docs"));
    qvtest::WriteText(base + "/BD1/docs/plan.txt", "one\n");
    qvtest::WriteText(base + "/BD2/docs/plan.txt", "two\n");
    qvtest::Run("touch -d '2024-03-01 10:00 UTC' " + Quote(base + "/BD1/docs/plan.txt") + " && touch -d '2024-03-01 12:00 UTC' " +
                Quote(base + "/BD2/docs/plan.txt"));
    r = RunCli({"list", "schedule", "--date", "2024-03-01", base});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    // Both copies are from the chosen day and the later one, from BD2, is listed alone. The size 4
    // is the length of "two" with its newline.
    EXPECT_EQ(r.Out, "2024-03-01 12:00:00             4  plain     BD2  " + base + "/BD2/docs/plan.txt\n") << Dump(r);
}

TEST_F(CliTest, DryRunDecidesAndWritesNothing) {
    MakeBackup(false);
    qvtest::Run("mkdir -p " + Quote(Target));
    // The target holds a newer notes.txt and an older plain.txt.
    qvtest::WriteText(Target + "/notes.txt", "mine");
    qvtest::WriteText(Target + "/plain.txt", "mine");
    // The dates lie far on either side of the backup's own times, so the outcome of --overwrite
    // older does not depend on when the test runs.
    qvtest::Run("touch -d '2030-01-01' " + Quote(Target + "/notes.txt") + " && touch -d '2000-01-01' " +
                Quote(Target + "/plain.txt"));
    const auto before = Snapshot(Dir.Path());
    // All five files get a decision: plain.txt is replaced, notes.txt is kept, sub/deep.bin is new
    // and the two encrypted ones would fail. The last of these can be known only by trying the
    // password, so a dry run does more than compare names and dates.
    TResult r = RunCli({"dir", "--target", Target, "--overwrite", "older", "--dry-run", "--password-file",
                        Dir / "wrongpw", Backup});
    EXPECT_EQ(r.Status, 1) << Dump(r);  // the encrypted files would fail with that password
    // The target exists and is full of candidates for change, so equal snapshots prove that even
    // the replacement was only announced.
    EXPECT_EQ(Snapshot(Dir.Path()), before);
    EXPECT_NE(r.Out.find("replace  " + Backup + "/plain.txt\n"), std::string::npos) << Dump(r);
    EXPECT_NE(r.Out.find("keep: target newer by "), std::string::npos) << Dump(r);
    EXPECT_NE(r.Out.find("new file  " + Backup + "/sub/deep.bin\n"), std::string::npos) << Dump(r);
    EXPECT_NE(r.Out.find("would fail  " + Backup + "/report.txt.gze\n"), std::string::npos) << Dump(r);
    EXPECT_NE(r.Out.find("1 new, 1 replaced, 1 kept, 2 would fail\n"), std::string::npos) << Dump(r);
    EXPECT_EQ(r.Err.find("create?"), std::string::npos) << Dump(r);

    // With the right password, as JSON, into a target that is not there: nothing is created.
    r = RunCli({"dir", "--target", Dir / "none", "--dry-run", "--json", "--password-file", Dir / "pw", Backup});
    // With the right password nothing would fail and the target is empty of rivals, so all five
    // files count as new and the status is 0.
    EXPECT_EQ(r.Status, 0) << Dump(r);
    EXPECT_FALSE(qvtest::Exists(Dir / "none"));
    EXPECT_NE(r.Out.find("\"run\": \"plan\""), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\"decisions\": {\"new\": 5, \"replace\": 0"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\"decision\": \"new\""), std::string::npos) << r.Out;
}

// find gives what find -iname and a listing of the archive give; exit 1 when nothing is found.
TEST_F(CliTest, FindAsFindAndTheArchiveListing) {
    if (!qvtest::HaveTool("7z")) GTEST_SKIP() << "7z missing";
    MakeBackup(true);
    // The pattern is in capitals and the names are not, so a match shows that case is ignored. The
    // star at the end lets in the stored suffixes, as in notes.txt.gz.
    TResult r = RunCli({"find", "--name", "*.TXT*", Backup});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    std::string peers;
    // The expected list is built without the program. find supplies the files of the folder; 7z
    // prints a "Path = " line per member, and sed keeps those whose last part contains .txt and
    // puts the archive's path in front. Both halves then have the form in which the program names
    // its sources.
    qvtest::Run("{ find " + Quote(Backup) + " -type f -iname '*.txt*'; 7z l -slt " + Quote(Backup + "/arch.zip") +
                    " | sed -n 's|^Path = \\(.*\\.txt[^/]*\\)$|" + Backup + "/arch.zip/\\1|p'; }",
                &peers);
    EXPECT_EQ(Paths(r.Out, Backup), SortedLines(peers)) << Dump(r);
    // Three files in the folder and two members of the archive make five. The fixed number keeps
    // two empty lists from passing as equal.
    EXPECT_EQ(SortedLines(peers).size(), 5u) << peers;
    EXPECT_NE(r.Err.find("5 files found"), std::string::npos) << Dump(r);

    // By date: the files are from today, nothing is older than 2001.
    r = RunCli({"find", "--older", "2001-01-01", Backup});
    EXPECT_EQ(r.Status, 1) << Dump(r);
    // No match leaves standard output empty and is reported through the status alone, as grep does
    // it.
    EXPECT_EQ(r.Out, "");
    r = RunCli({"find", "--name", "*.txt", Dir / "missing"});
    EXPECT_EQ(r.Status, 1) << Dump(r);
    EXPECT_NE(r.Err.find(Dir / "missing"), std::string::npos) << Dump(r);
}

// The same document is stored plainly in BD1 and packed in BD2. Asking for C/docs/plan.txt has to
// find both, so the stored suffix .gz is ignored when the names are compared.
TEST_F(CliTest, VersionsAcrossTheSets) {
    const std::string base = Dir / "sched";
    qvtest::Run("mkdir -p " + Quote(base + "/BD1/C/docs") + " " + Quote(base + "/BD2/C/docs"));
    qvtest::WriteText(base + "/BD1/C/docs/plan.txt", "one\n");
    qvtest::WriteText(Dir / "two", "two, packed\n");
    qvtest::Run("{ gzip -c " + Quote(Dir / "two") + " > " + Quote(base + "/BD2/C/docs/plan.txt.gz") + "; }");
    qvtest::Run("touch -d '2024-03-01 10:00 UTC' " + Quote(base + "/BD1/C/docs/plan.txt") + " && touch -d '2024-03-05 12:00 UTC' " +
                Quote(base + "/BD2/C/docs/plan.txt.gz"));
    TResult r = RunCli({"versions", base, "C/docs/plan.txt"});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    std::istringstream lines(r.Out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    // The copies come oldest first, so BD1 from 1 March stands before BD2 from 5 March.
    EXPECT_EQ(first.rfind("2024-03-01 10:00:00", 0), 0u) << r.Out;
    EXPECT_NE(first.find("  BD1  " + base + "/BD1/C/docs/plan.txt"), std::string::npos) << r.Out;
    EXPECT_NE(second.find("gzip      BD2  " + base + "/BD2/C/docs/plan.txt.gz"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("2 copies found"), std::string::npos) << Dump(r);

    // The chosen copy is restored with files.
    r = RunCli({"files", "--target", Target, "--yes", base + "/BD2/C/docs/plan.txt.gz"});
    ASSERT_EQ(r.Status, 0) << Dump(r);
    // A path printed by versions can be passed to files as it stands, and the copy is unpacked and
    // named plan.txt.
    EXPECT_EQ(qvtest::ReadText(Target + "/plan.txt"), "two, packed\n");

    // The upper bound of 2 March lies between the two copies, so the one from 5 March drops out
    // and one line remains.
    r = RunCli({"versions", "--date-to", "2024-03-02", base, "C/docs/plan.txt"});
    EXPECT_EQ(r.Status, 0) << Dump(r);
    EXPECT_EQ(SortedLines(r.Out).size(), 1u) << r.Out;
    r = RunCli({"versions", base, "C/docs/none.txt"});
    // No copy in any set gives status 1, as with find.
    EXPECT_EQ(r.Status, 1) << Dump(r);
}

}  // namespace
