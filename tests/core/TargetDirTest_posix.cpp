/*
 * Exercises TTargetDir on POSIX against real temporary folders, checking results through plain
 * system calls as well as through the object itself. Open binds the object to a root folder, and
 * later calls take names relative to it; links below the root are refused or treated as entries,
 * while the root itself may be a link. New files go through CreatePending, a write to the stream
 * and Commit, and the final name keeps its old content until Commit succeeds. The last test starts
 * this same binary again without /proc, so the other tests also cover the fallback paths.
 */
#include "core/TargetDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/DeepPath.h"
#include "core/FileAttr.h"
#include "core/FileSystem.h"
#include "core/FileStream.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

namespace {

// A fatal gtest assertion needs a function returning void, so a failed open is recorded here and a
// null pointer comes back; callers assert on it before use. err starts at -1 so that a failure
// which leaves it unset does not print as 0.
std::unique_ptr<TTargetDir> OpenTarget(const std::string& path) {
    int err = -1;
    auto t = TTargetDir::Open(path, err);
    EXPECT_TRUE(t) << "open " << path << ": " << err;
    return t;
}

// The fatal assertion returns from this helper, not from the calling test, which runs on after a
// short write and is still marked as failed.
void WriteString(TStream& s, const std::string& text) {
    ASSERT_EQ(s.Write(text.data(), text.size()), text.size());
}

// ls -A lists dot names but not "." and "..", so a leftover hidden temporary file is counted. The
// count is of lines, so it suits folders whose names hold no line break. std::stoi skips padding
// before the number and stops at the line break after it.
int CountEntries(const std::string& dir) {
    std::string out;
    qvtest::Run("ls -A " + qvtest::Quote(dir) + " | wc -l", &out);
    return std::stoi(out);
}

}  // namespace

TEST(TargetDir, MakeDirsAndQueries) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->MakeDirs("a/b/c"), 0);
    EXPECT_EQ(t->MakeDirs("a/b/c/"), 0);  // exists already
    EXPECT_TRUE(qvtest::Exists(tmp / "a/b/c"));
    EXPECT_TRUE(t->IsDir("a/b/c"));
    EXPECT_TRUE(t->Exists("a/b"));
    EXPECT_FALSE(t->FileExists("a/b"));
    // GetAttr reports a missing entry as -1, a value with all bits set, so a mask test needs an
    // existence check beside it, as IsDir and Exists give here.
    EXPECT_EQ(t->GetAttr("a/b/c") & faDirectory, faDirectory);
    EXPECT_EQ(t->GetAttr("missing"), -1);
    EXPECT_FALSE(t->Exists("missing/x"));
    EXPECT_TRUE(t->IsDir(""));  // the root

    qvtest::WriteText(tmp / "a/f.txt", "x");
    qvtest::WriteText(tmp / "a/.hid", "x");
    EXPECT_TRUE(t->FileExists("a/f.txt"));
    EXPECT_EQ(t->GetAttr("a/f.txt"), faArchive);
    EXPECT_EQ(t->GetAttr("a/.hid"), faArchive | faHidden);
    EXPECT_EQ(t->MakeDirs("a/f.txt/sub"), ENOTDIR);
}

TEST(TargetDir, SyncFileSystem) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->SyncFileSystem(), 0);
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0300), 0);  // writable, not readable: flushed all the same
    EXPECT_EQ(t->SyncFileSystem(), 0);
}

TEST(TargetDir, UnsafeNamesAreRefused) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    // The last name is built with an explicit length: from the literal alone the string would end
    // at the NUL and become "a", a valid name.
    for (const std::string& bad : std::vector<std::string>{"../x", "/etc", "a/../../x", "a//b", "./x", "a/.", "..", std::string("a\0b", 3)}) {
        EXPECT_EQ(t->MakeDirs(bad), errUnsafeName) << bad;
        EXPECT_EQ(t->GetAttr(bad), -1) << bad;
        EXPECT_EQ(t->SetAttr(bad, faReadOnly), errUnsafeName) << bad;
        // Cleared for each name, so the code left by the name before cannot satisfy the check
        // below.
        int err = 0;
        EXPECT_FALSE(t->CreatePending(bad, err)) << bad;
        EXPECT_EQ(err, errUnsafeName) << bad;
    }
    // In the form with a separate folder, the last name must be a single component: "a/b" is
    // refused here, though a path with slashes is fine in the one-string form. A trailing slash,
    // which MakeDirs accepts, is refused for a file.
    int err = 0;
    EXPECT_FALSE(t->CreatePending("", "..", err));
    EXPECT_EQ(err, errUnsafeName);
    EXPECT_FALSE(t->CreatePending("", "a/b", err));
    EXPECT_EQ(err, errUnsafeName);
    EXPECT_FALSE(t->CreatePending("dir/", err));
    EXPECT_EQ(err, errUnsafeName);
}

TEST(TargetDir, EveryOtherByteBelongsToAName) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    // Names a backup folder on this system may hold: each is one entry right below the target.
    for (const std::string& name : std::vector<std::string>{"a\\b", "C:\\x", "..\\x", "a:b", "tab\there", "line\nbreak", "\x7f", "..."}) {
        int err = 0;
        auto p = t->CreatePending(name, err);
        ASSERT_TRUE(p) << name << " " << err;
        ASSERT_EQ(p->Commit(), 0) << name;
        EXPECT_TRUE(qvtest::Exists(tmp / name)) << name;
        EXPECT_TRUE(t->FileExists(name)) << name;
        EXPECT_EQ(t->MakeDirs(name + "dir/sub"), 0) << name;
        EXPECT_TRUE(qvtest::Exists(tmp / (name + "dir/sub"))) << name;
    }
    // Eight names give eight files and eight folders ending in "dir", so 16 entries; each "sub"
    // lies one level lower and is not counted. A backslash taken as a separator would change the
    // number.
    std::vector<TFindData> entries;
    ASSERT_EQ(ListFolder(tmp.Path(), entries, TEntryData::edKind), 0);
    EXPECT_EQ(entries.size(), 16u);  // each name once, and its folder
}

TEST(TargetDir, SymlinksInsideNeverLeadOutside) {
    TempDir tmp;
    const std::string outside = tmp / "outside";
    const std::string target = tmp / "target";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    qvtest::WriteText(outside + "/victim.txt", "precious");
    ASSERT_EQ(symlink(outside.c_str(), (target + "/link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (target + "/victim.txt").c_str()), 0);
    auto t = OpenTarget(target);
    ASSERT_TRUE(t);

    // A folder link on the way is refused, not followed.
    EXPECT_EQ(t->MakeDirs("link/newdir"), ELOOP);
    EXPECT_FALSE(qvtest::Exists(outside + "/newdir"));
    int err = 0;
    EXPECT_FALSE(t->CreatePending("link", "victim.txt", err));
    EXPECT_EQ(err, ELOOP);
    EXPECT_FALSE(t->CreatePending("link/victim.txt", err));
    EXPECT_EQ(t->SetAttr("link/victim.txt", faReadOnly), ELOOP);
    EXPECT_FALSE(t->IsDir("link"));
    EXPECT_TRUE(t->FileExists("link"));  // the link itself
    // Compared whole, not by mask: the link carries neither faDirectory nor faArchive, so nothing
    // of the folder it points to shows through.
    EXPECT_EQ(t->GetAttr("link"), faReparsePoint);

    // Attributes and times of a link at the final name do not reach its target.
    struct stat before;
    ASSERT_EQ(stat((outside + "/victim.txt").c_str(), &before), 0);
    EXPECT_EQ(t->SetAttr("victim.txt", faReadOnly), 0);
    TFileTimes old{true, 0, 0, 130000000000000000ULL};
    t->SetTimes("victim.txt", old, false, true);
    struct stat after;
    ASSERT_EQ(stat((outside + "/victim.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    // A file link at the final name is replaced as an entry; the outside file stays.
    auto p = t->CreatePending("", "victim.txt", err);
    ASSERT_TRUE(p) << err;
    WriteString(p->Stream(), "restored");
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_EQ(qvtest::ReadText(outside + "/victim.txt"), "precious");
    struct stat st;
    // lstat looks at the entry itself. With stat, a link still standing here would be followed and
    // pass as a regular file.
    ASSERT_EQ(lstat((target + "/victim.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(qvtest::ReadText(target + "/victim.txt"), "restored");
}

// The refusal of links begins below the root: Open follows a link given as the root path, so
// entries land in the real folder. A root that does not exist is reported, not created.
TEST(TargetDir, RootMayBeALink) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "real").c_str(), 0755), 0);
    ASSERT_EQ(symlink((tmp / "real").c_str(), (tmp / "chosen").c_str()), 0);
    auto t = OpenTarget(tmp / "chosen");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->MakeDirs("x"), 0);
    EXPECT_TRUE(qvtest::Exists(tmp / "real/x"));
    int err = 0;
    EXPECT_FALSE(TTargetDir::Open(tmp / "none", err));
    EXPECT_EQ(err, ENOENT);
}

TEST(TargetDir, PendingFileLeavesExistingFileUntilCommit) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->MakeDirs("d"), 0);
    qvtest::WriteText(tmp / "d/f.txt", "original");
    int err = 0;
    {
        auto p = t->CreatePending("d/f.txt", err);
        ASSERT_TRUE(p) << err;
        WriteString(p->Stream(), "partial new data");
        struct stat st;
        // The cast is to a reference, so a stream of another type throws and fails the test. The
        // descriptor is the one way to examine a pending file that may have no name.
        ASSERT_EQ(fstat(dynamic_cast<TFileStream&>(p->Stream()).Handle(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // An empty TempName means the file has no directory entry yet and so a link count of 0; a
        // named temporary file has 1. Both kinds are accepted.
        EXPECT_EQ(st.st_nlink, p->TempName().empty() ? 0u : 1u);
        EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "original");
        // dropped without Commit: a failure or Stop
    }
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "original");
    EXPECT_EQ(CountEntries(tmp / "d"), 1);

    auto p = t->CreatePending("d", "f.txt", err);
    ASSERT_TRUE(p);
    WriteString(p->Stream(), "replacement");
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "original");
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_TRUE(p->Committed());
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "replacement");
    EXPECT_EQ(CountEntries(tmp / "d"), 1);
    // Destroying the object drops an uncommitted file, but after Commit it must leave the final
    // name alone.
    p.reset();
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "replacement");
}

TEST(TargetDir, CommitModeTimesAndReadOnly) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    // The expected modes depend on the umask: 0666 without 0022 is 0644, and without the write
    // bits 0444. The umask belongs to the whole process, so the old value is put back at the end.
    mode_t old = umask(022);
    int err = 0;
    auto p = t->CreatePending("new.bin", err);
    ASSERT_TRUE(p);
    WriteString(p->Stream(), "data");
    TFileTimes times{true, 131000000000000000ULL, 132000000000000000ULL, 133000000000000000ULL};
    // Set after the data, since a later write would move the modification time again; Commit must
    // then carry the times over unchanged.
    EXPECT_EQ(p->SetTimes(times, true, true), 0);
    EXPECT_EQ(p->Commit(), 0);
    struct stat st;
    ASSERT_EQ(stat((tmp / "new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(t->GetWriteTime("new.bin"), 133000000000000000ULL);
    // The access time can be compared exactly because nothing has read the file's content since it
    // was set.
    TFileTimes back;
    t->GetTimes("new.bin", false, back);
    EXPECT_TRUE(back.Valid);
    EXPECT_EQ(back.LastAccessTime, 132000000000000000ULL);

    auto ro = t->CreatePending("ro.bin", err);
    ASSERT_TRUE(ro);
    EXPECT_EQ(ro->SetAttr(faArchive | faReadOnly), 0);
    EXPECT_EQ(ro->Commit(), 0);
    ASSERT_EQ(stat((tmp / "ro.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(t->GetAttr("ro.bin"), faArchive | faReadOnly);
    EXPECT_EQ(t->SetAttr("ro.bin", faArchive), 0);  // clearing read-only gives the write bit back
    ASSERT_EQ(stat((tmp / "ro.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    umask(old);
}

// Replacing a directory entry needs write permission on the folder, not on the old file, so mode
// 0444 does not stand in the way.
TEST(TargetDir, CommitReplacesAReadOnlyFile) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    qvtest::WriteText(tmp / "ro.txt", "old");
    ASSERT_EQ(chmod((tmp / "ro.txt").c_str(), 0444), 0);
    int err = 0;
    auto p = t->CreatePending("ro.txt", err);
    ASSERT_TRUE(p);
    WriteString(p->Stream(), "new");
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_EQ(qvtest::ReadText(tmp / "ro.txt"), "new");
    EXPECT_EQ(p->Commit(), 0);  // a second call changes nothing
}

TEST(TargetDir, CommitRefusesAFolderAtTheFinalName) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->MakeDirs("busy/inner"), 0);
    int err = 0;
    // A folder at the final name does not stop CreatePending; the conflict is reported by Commit.
    // The failed Commit also cleans up at once, as the entry count is taken while p is still
    // alive.
    auto p = t->CreatePending("busy", err);
    ASSERT_TRUE(p);
    WriteString(p->Stream(), "x");
    EXPECT_EQ(p->Commit(), EISDIR);
    EXPECT_TRUE(t->IsDir("busy/inner"));
    EXPECT_EQ(CountEntries(tmp.Path()), 1);  // no temporary file left
}

// CreatePending makes no parent folders, so callers run MakeDirs first.
TEST(TargetDir, MissingFolderForPendingFile) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    int err = 0;
    EXPECT_FALSE(t->CreatePending("no/such/f", err));
    EXPECT_EQ(err, ENOENT);
}

TEST(TargetDir, DeepPathsBeyondPathMax) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    // Names of 150 characters stay below the usual limit of 255 for one name, while the whole path
    // passes Linux's PATH_MAX of 4096: 150 + 34 * 151 = 5284 characters in 35 levels.
    std::string rel;
    while (rel.size() < 5200) rel += (rel.empty() ? "" : "/") + std::string(150, 'q');
    EXPECT_EQ(t->MakeDirs(rel), 0);
    EXPECT_TRUE(t->IsDir(rel));
    int err = 0;
    auto p = t->CreatePending(rel, "deep.txt", err);
    ASSERT_TRUE(p) << err;
    WriteString(p->Stream(), "deep content");
    TFileTimes times{true, 0, 0, 132500000000000000ULL};
    EXPECT_EQ(p->SetTimes(times, false, false), 0);
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_TRUE(t->FileExists(rel + "/deep.txt"));
    EXPECT_EQ(t->GetWriteTime(rel + "/deep.txt"), 132500000000000000ULL);
    EXPECT_EQ(t->SetAttr(rel + "/deep.txt", faReadOnly), 0);
    EXPECT_EQ(t->GetAttr(rel + "/deep.txt"), faArchive | faReadOnly);

    // A deep target root works too, and a sub-folder object reaches the same entries.
    std::string deepRoot = qvtest::MakeDeepFolders(tmp.Path(), 5000, 'r');
    auto d = OpenTarget(deepRoot);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->MakeDirs("x/y"), 0);
    // The sub-folder object holds its own handle on the deep folder, so short names relative to it
    // work where a full path would be too long for a system call.
    auto sub = t->OpenSub(rel, err);
    ASSERT_TRUE(sub) << err;
    EXPECT_TRUE(sub->FileExists("deep.txt"));
    EXPECT_EQ(sub->RemoveFile("deep.txt"), 0);
    EXPECT_FALSE(t->Exists(rel + "/deep.txt"));

    // Beyond PATH_MAX the walk goes name by name and still refuses links.
    ASSERT_EQ(symlinkat(tmp.Path().c_str(), sub->Handle(), "lnk"), 0);
    // The link points back to the temporary root, so a walk that followed it would create "x"
    // there, which the last check looks for. The earlier "x/y" was made below deepRoot and does
    // not disturb this.
    EXPECT_EQ(t->MakeDirs(rel + "/lnk/x"), ELOOP);
    EXPECT_FALSE(t->CreatePending(rel + "/lnk/f", err));
    EXPECT_EQ(err, ELOOP);
    EXPECT_FALSE(qvtest::Exists(tmp / "x"));
}

// Without /proc the pending files take random names from the start and the umask is read by
// setting it back; run the other TargetDir tests again in a mount namespace without /proc.
TEST(TargetDir, WorksWithoutProc) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtime reads its options and thread list from /proc and aborts without it.
    GTEST_SKIP() << "not under the address sanitizer";
#endif
    if (geteuid() != 0 || !qvtest::HaveTool("unshare")) GTEST_SKIP() << "needs root and unshare";
    // readlink adds no NUL, hence the byte kept free for it. The path is resolved now because the
    // child has no /proc to ask.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    // The program path is quoted for the inner shell and the whole script again for the outer one.
    // Status 77 marks a failed umount, and exec hands the test binary's own status back. The
    // filter leaves this test out, or it would start itself without end.
    std::string out;
    int rc = qvtest::Run("unshare -m sh -c " +
                             qvtest::Quote("umount -l /proc || exit 77; exec " + qvtest::Quote(self) +
                                           " --gtest_filter='TargetDir.*:FileSystem.*:-TargetDir.WorksWithoutProc'") +
                             " 2>&1",
                         &out);
    if (rc == 77 || out.find("unshare failed") != std::string::npos) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(rc, 0) << out;
    // The summary line must appear too, so a status of 0 without a finished test run does not
    // count as success.
    EXPECT_NE(out.find("PASSED"), std::string::npos) << out;
}
