/*
 * Checks the file system helpers against real trees in a TempDir: existence and attributes,
 * creating, listing, links, path comparison, masks and recursive deletion. Much of it turns on
 * whether a link is followed or looked at as itself, so many cases run both ways on the same link.
 * Deletion is also tried under real permission limits; as root ignores permission bits, a root
 * process forks a child that gives up its rights and sends its counts back through a pipe. The
 * last test takes one path longer than the system's limit through most of these helpers.
 */
#include "core/FileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "core/DeepPath.h"
#include "core/FileStream.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

namespace {

// Collects a folder's entries by name, so tests need not depend on the order the system lists them
// in. The callback returns true to keep going. A listing error is reported as a test failure, but
// the entries gathered so far are still returned.
std::map<std::string, TFindData> List(const std::string& dir) {
    std::map<std::string, TFindData> out;
    EXPECT_EQ(ForEachEntry(dir, [&](const TFindData& e) {
                  out[e.Name] = e;
                  return true;
              }),
              0);
    return out;
}

// Uses lstat, so a link gives its own bits and not its target's. A path that cannot be examined
// gives 0, the same as a file with no permission bits.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(FileSystem, ExistenceAndAttributes) {
    TempDir tmp;
    qvtest::WriteText(tmp / "file.txt", "12345");
    qvtest::WriteText(tmp / ".hidden", "");
    ASSERT_EQ(mkdir((tmp / "dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink((tmp / "dir").c_str(), (tmp / "dirlink").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "file.txt").c_str(), (tmp / "filelink").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "none").c_str(), (tmp / "dangling").c_str()), 0);

    // The second argument says whether a link at the end of the path is followed, which is why
    // `dirlink` is a folder in one call and not in the next.
    EXPECT_TRUE(LongDirectoryExists(tmp / "dir", false));
    EXPECT_TRUE(LongDirectoryExists(tmp / "dirlink", true));
    EXPECT_FALSE(LongDirectoryExists(tmp / "dirlink", false));
    EXPECT_FALSE(LongDirectoryExists(tmp / "file.txt", true));
    EXPECT_FALSE(LongDirectoryExists(tmp / "none", true));
    EXPECT_TRUE(LongFileExists(tmp / "file.txt", false));
    EXPECT_TRUE(LongFileExists(tmp / "dirlink", false));  // the link itself is no folder
    EXPECT_FALSE(LongFileExists(tmp / "dirlink", true));
    EXPECT_TRUE(LongFileExists(tmp / "dangling", false));
    EXPECT_FALSE(LongFileExists(tmp / "dangling", true));
    // A folder does not count as an existing file, so false here does not mean that the name is
    // free.
    EXPECT_FALSE(LongFileExists(tmp / "dir", false));

    // The attributes are derived: a plain file gives faArchive, a leading dot adds faHidden, and
    // an unfollowed link gives faReparsePoint alone, whatever it points at. A missing file or
    // target gives -1, which must be tested before any bit, since -1 has them all set.
    EXPECT_EQ(LongFileGetAttr(tmp / "file.txt", false), faArchive);
    EXPECT_EQ(LongFileGetAttr(tmp / ".hidden", false), faArchive | faHidden);
    EXPECT_EQ(LongFileGetAttr(tmp / "dir", false), faDirectory);
    EXPECT_EQ(LongFileGetAttr(tmp / "dirlink", false), faReparsePoint);
    EXPECT_EQ(LongFileGetAttr(tmp / "dirlink", true), faDirectory);
    EXPECT_EQ(LongFileGetAttr(tmp / "filelink", true), faArchive);
    EXPECT_EQ(LongFileGetAttr(tmp / "none", false), -1);
    EXPECT_EQ(LongFileGetAttr(tmp / "dangling", true), -1);
}

TEST(FileSystem, SetAttrWritesOnlyTheReadOnlyBit) {
    TempDir tmp;
    const std::string f = tmp / "f";
    qvtest::WriteText(f, "x");
    ASSERT_EQ(chmod(f.c_str(), 0664), 0);
    // Set to a known value because restoring write permission below depends on it.
    mode_t old = umask(002);
    // Of the four flags only faReadOnly has an effect: 0664 less the write bits 0222 is 0444.
    // Hidden and system are dropped without an error, and reading the attributes back does not
    // show them.
    EXPECT_EQ(LongFileSetAttr(f, faArchive | faReadOnly | faHidden | faSystem, false), 0);
    EXPECT_EQ(ModeOf(f), 0444u);
    EXPECT_EQ(LongFileGetAttr(f, false), faArchive | faReadOnly);
    // Clearing read-only gives back the write bits the umask allows.
    EXPECT_EQ(LongFileSetAttr(f, faArchive, false), 0);
    umask(old);
    // The write bits 0222 less umask 002 leave 0220, and added to 0444 they make 0664.
    EXPECT_EQ(ModeOf(f), 0664u);
    EXPECT_EQ(LongFileGetAttr(f, false), faArchive);
    // A writable file stays as it is.
    ASSERT_EQ(chmod(f.c_str(), 0600), 0);
    EXPECT_EQ(LongFileSetAttr(f, faArchive, false), 0);
    EXPECT_EQ(ModeOf(f), 0600u);
    EXPECT_EQ(LongFileSetAttr(tmp / "none", 0, false), ENOENT);

    // A link is left alone unless followed.
    ASSERT_EQ(symlink(f.c_str(), (tmp / "l").c_str()), 0);
    // Leaving the link alone counts as success, so a return of 0 does not prove that a mode was
    // changed.
    EXPECT_EQ(LongFileSetAttr(tmp / "l", faReadOnly, false), 0);
    EXPECT_EQ(ModeOf(f), 0600u);
    EXPECT_EQ(LongFileSetAttr(tmp / "l", faReadOnly, true), 0);
    EXPECT_EQ(ModeOf(f), 0400u);
}

TEST(FileSystem, ForceDirectories) {
    TempDir tmp;
    EXPECT_TRUE(LongForceDirectories(tmp / "a/b/c"));
    EXPECT_TRUE(LongDirectoryExists(tmp / "a/b/c", false));
    // A folder that is already there, and a trailing slash, both count as success, so the call can
    // be repeated.
    EXPECT_TRUE(LongForceDirectories(tmp / "a/b/c/"));
    qvtest::WriteText(tmp / "a/file", "");
    // A plain file in the middle of the path cannot be passed through, so the call reports
    // failure.
    EXPECT_FALSE(LongForceDirectories(tmp / "a/file/x"));
    EXPECT_FALSE(LongForceDirectories(""));
    // A link on the way is followed (these are the user's own paths).
    ASSERT_EQ(symlink((tmp / "a").c_str(), (tmp / "la").c_str()), 0);
    EXPECT_TRUE(LongForceDirectories(tmp / "la/new"));
    EXPECT_TRUE(LongDirectoryExists(tmp / "a/new", false));
}

TEST(FileSystem, FindDataAndSize) {
    TempDir tmp;
    qvtest::WriteAll(tmp / "f.bin", qvtest::MakeData(12345, 1));
    ASSERT_EQ(mkdir((tmp / "d").c_str(), 0755), 0);
    TFindData fd;
    EXPECT_TRUE(GetFindData(tmp / "f.bin", fd));
    EXPECT_EQ(fd.Size, 12345u);
    EXPECT_EQ(fd.Name, "f.bin");
    EXPECT_EQ(fd.Attr, faArchive);
    EXPECT_NE(fd.LastWriteTime, 0u);
    // False means "not a file" here, yet `fd` is still filled in for a folder, as the next check
    // shows. A caller that has to tell a folder from a missing path must look at the data too.
    EXPECT_FALSE(GetFindData(tmp / "d", fd));
    EXPECT_TRUE(fd.IsDir());
    EXPECT_FALSE(GetFindData(tmp / "none", fd));
    EXPECT_EQ(GetFileSize64(tmp / "f.bin"), 12345u);
    // A folder and a missing path both give 0, the same as an empty file, so the size alone does
    // not show that a file exists.
    EXPECT_EQ(GetFileSize64(tmp / "d"), 0u);
    EXPECT_EQ(GetFileSize64(tmp / "none"), 0u);

    // 64-bit sizes (a sparse file).
    const std::string big = tmp / "big";
    int fdw = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fdw, 0);
    // ftruncate sets the length without writing data. 5 GiB does not fit in 32 bits: cut to that
    // width it would read as 1 GiB, so a narrowed size fails the check.
    ASSERT_EQ(ftruncate(fdw, 5LL << 30), 0);
    close(fdw);
    EXPECT_EQ(GetFileSize64(big), 5ULL << 30);
}

TEST(FileSystem, Links) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "d/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../x/y", (tmp / "d/rel").c_str()), 0);
    // Of the links made here, `up` and `parent` lead from d/sub to d, and `self` leads to the
    // folder it lies in. `sibling` leads to d/sub, which lies beside the link and does not contain
    // it.
    ASSERT_EQ(symlink((tmp / "d").c_str(), (tmp / "d/sub/up").c_str()), 0);
    ASSERT_EQ(symlink("..", (tmp / "d/sub/parent").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "d/sub").c_str(), (tmp / "d/sibling").c_str()), 0);
    ASSERT_EQ(symlink(".", (tmp / "d/self").c_str()), 0);
    std::string target;
    EXPECT_TRUE(GetLinkTarget(tmp / "d/rel", target));
    EXPECT_EQ(target, "../x/y");
    // The target still holds "../x/y" from the call before, so the next check proves that a
    // failure empties it.
    EXPECT_FALSE(GetLinkTarget(tmp / "d", target));
    EXPECT_EQ(target, "");
    EXPECT_FALSE(GetLinkTarget(tmp / "none", target));

    // Without the loop check being a link is enough, even though the target of `rel` does not
    // exist.
    EXPECT_TRUE(IsReparseDir(tmp / "d/rel", false));
    EXPECT_FALSE(IsReparseDir(tmp / "d", false));
    EXPECT_FALSE(IsReparseDir(tmp / "none", false));
    // Loop check: only links to the path itself or one of its parents.
    EXPECT_TRUE(IsReparseDir(tmp / "d/sub/up", true));
    EXPECT_TRUE(IsReparseDir(tmp / "d/sub/parent", true));
    EXPECT_TRUE(IsReparseDir(tmp / "d/self", true));
    EXPECT_FALSE(IsReparseDir(tmp / "d/sibling", true));
    EXPECT_FALSE(IsReparseDir(tmp / "d/rel", true));
}

TEST(FileSystem, EnumerationAndEmptiness) {
    TempDir tmp;
    EXPECT_TRUE(IsDirEmpty(tmp.Path()));
    // A missing folder counts as empty as well, so true does not mean that the folder exists.
    EXPECT_TRUE(IsDirEmpty(tmp / "none"));
    EXPECT_TRUE(IsRealEntry("a"));
    EXPECT_TRUE(IsRealEntry("..."));
    EXPECT_FALSE(IsRealEntry("."));
    EXPECT_FALSE(IsRealEntry(".."));

    qvtest::WriteText(tmp / "a.txt", "abc");
    qvtest::WriteText(tmp / ".h", "");
    ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (tmp / "lnk").c_str()), 0);
    // utimensat takes the access time first and the modification time second. The two differ so
    // that a swap would show.
    struct timespec ts[2] = {{1600000000, 0}, {1700000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "a.txt").c_str(), ts, 0), 0);
    EXPECT_FALSE(IsDirEmpty(tmp.Path()));

    auto all = List(tmp.Path());
    // The four are a.txt, .h, sub and lnk; the entries "." and ".." are not passed on.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all["a.txt"].Attr, faArchive);
    EXPECT_EQ(all["a.txt"].Size, 3u);
    EXPECT_EQ(all["a.txt"].LastWriteTime, UnixToFileTime(1700000000, 500));
    EXPECT_EQ(all["a.txt"].LastAccessTime, UnixToFileTime(1600000000, 0));
    EXPECT_EQ(all[".h"].Attr, faArchive | faHidden);
    EXPECT_TRUE(all["sub"].IsDir());
    EXPECT_FALSE(all["sub"].IsLink());
    EXPECT_TRUE(all["lnk"].IsLink());
    EXPECT_FALSE(all["lnk"].IsDir());

    // Stopping early, and the pull form.
    int seen = 0;
    // The callback returns false on the second entry, which ends the listing. Stopping this way is
    // no error, so the result is still 0.
    EXPECT_EQ(ForEachEntry(tmp.Path(), [&](const TFindData&) { return ++seen < 2; }), 0);
    EXPECT_EQ(seen, 2);
    TDirEnum e;
    // The same object is opened three times: an Open that fails leaves it fit for another try.
    EXPECT_EQ(e.Open(tmp / "none"), ENOENT);
    EXPECT_EQ(e.Open(tmp / "a.txt"), ENOTDIR);
    ASSERT_EQ(e.Open(tmp / "sub"), 0);
    TFindData entry;
    // Next gives false at once for an empty folder, and the error of 0 afterwards marks this as
    // the plain end of the listing.
    EXPECT_FALSE(e.Next(entry));
    EXPECT_EQ(e.Error(), 0);
}

TEST(FileSystem, ListingKindsAndFolderLinks) {
    TempDir tmp;
    qvtest::WriteText(tmp / "f.txt", "abc");
    ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (tmp / "dirlink").c_str()), 0);
    ASSERT_EQ(symlink("f.txt", (tmp / "filelink").c_str()), 0);
    ASSERT_EQ(symlink("none", (tmp / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    // Both levels of detail must agree on what kind each entry is, so the checks in this loop keep
    // to kinds and leave sizes and times out.
    for (TEntryData what : {TEntryData::edFull, TEntryData::edKind}) {
        std::vector<TFindData> entries;
        ASSERT_EQ(ListFolder(tmp.Path(), entries, what), 0);
        std::map<std::string, TFindData> by;
        for (auto& e : entries) by[e.Name] = e;
        ASSERT_EQ(by.size(), 6u);
        EXPECT_TRUE(by["f.txt"].IsRegular());
        EXPECT_TRUE(by["sub"].IsDir());
        EXPECT_FALSE(by["sub"].LinkToDir);
        // A link to a folder is a link that names a folder, never a folder of its own.
        EXPECT_TRUE(by["dirlink"].IsLink());
        EXPECT_FALSE(by["dirlink"].IsDir());
        EXPECT_TRUE(by["dirlink"].LinkToDir);
        EXPECT_TRUE(by["filelink"].IsLink());
        EXPECT_FALSE(by["filelink"].LinkToDir);
        EXPECT_FALSE(by["dangling"].LinkToDir);
        // A fifo is neither a regular file nor a folder, so "not a folder" must not be read as "a
        // file".
        EXPECT_FALSE(by["fifo"].IsRegular());
        EXPECT_FALSE(by["fifo"].IsDir());
    }
    std::vector<TFindData> none;
    EXPECT_EQ(ListFolder(tmp / "none", none, TEntryData::edKind), ENOENT);

    TFindData d;
    EXPECT_TRUE(GetEntryData(tmp / "dirlink", false, d));
    EXPECT_TRUE(d.IsLink());
    EXPECT_TRUE(GetEntryData(tmp / "dirlink", true, d));
    EXPECT_TRUE(d.IsDir());
    EXPECT_TRUE(GetEntryData(tmp / "filelink", true, d));
    // 3 is the size of the text "abc" in the target; the link's own size would be 5, the length of
    // "f.txt".
    EXPECT_EQ(d.Size, 3u);
    EXPECT_FALSE(GetEntryData(tmp / "dangling", true, d));
    // `d` held the data of f.txt until now, so this shows that a failed lookup clears it.
    EXPECT_EQ(d.Attr, 0);
}

TEST(FileSystem, RealPathAndSameOrBelow) {
    TempDir tmp;
    ASSERT_TRUE(LongForceDirectories(tmp / "real/sub"));
    ASSERT_EQ(symlink((tmp / "real").c_str(), (tmp / "alias").c_str()), 0);
    // The temporary folder may itself lie below a link, so the expected paths are built on its
    // resolved form and not on `tmp`.
    const std::string real = RealPath(tmp / "real");
    EXPECT_EQ(RealPath(tmp / "alias/sub"), real + "/sub");
    EXPECT_EQ(RealPath(tmp / "alias/./sub/../sub/"), real + "/sub");
    // Not there yet: the existing part resolved, the rest appended.
    EXPECT_EQ(RealPath(tmp / "alias/new/deeper"), real + "/new/deeper");
    // The root keeps its slash, although the trailing slash of a longer path is dropped above.
    EXPECT_EQ(RealPath("/"), "/");

    // A shared beginning is not enough: "/ab" starts with "/a" but is not below it, as the match
    // has to end at a separator. A path counts as below itself, the root holds all absolute paths,
    // and an empty outer path holds nothing.
    const struct {
        const char* Inner;
        const char* Outer;
        bool Below;
    } cases[] = {
        {"/a/b", "/a", true},   {"/a", "/a", true},  {"/ab", "/a", false}, {"/a", "/a/b", false},
        {"/x", "/", true},      {"/a/b", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSameOrBelow(c.Inner, c.Outer), c.Below) << c.Inner << " " << c.Outer;
}

TEST(FileSystem, Masks) {
    // Letter case is ignored, and "?" stands for exactly one character: "SET?" takes "Set1", but
    // "Set?" does not take "Set12". For "BD1" against "bd?.*", the "?" takes the 1 and the ".*"
    // may match nothing, so the bare name passes.
    const struct {
        const char* Name;
        const char* Mask;
        bool Match;
    } cases[] = {
        {"abc", "*.*", true},      {"a.b", "*.*", true},       {"abc", "*", true},
        {"Set1", "set*", true},    {"Set1", "SET?", true},     {"Set12", "Set?", false},
        {"a.txt", "*.TXT", true},  {"a.txt", "*.doc", false},  {"a.b.c", "*.c", true},
        {"abc", "a*c", true},      {"ac", "a*c", true},        {"ab", "a*c", false},
        {"", "*", true},           {"backup-2024", "backup-*", true},
        // As Windows masks: "name.*" also takes the bare name; an empty mask takes every name.
        {"name", "name.*", true},  {"name.txt", "name.*", true}, {"names", "name.*", false},
        {"BD1", "bd?.*", true},    {"x", "", true},            {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Match) << c.Name << " " << c.Mask;
}

namespace {

// Holds nothing but plain numbers, so the child process can send it through a pipe as raw bytes.
struct TDeleteCounts {
    unsigned Dirs = 0, Errors = 0, Files = 0;
};

constexpr uid_t kNobody = 65534;

// DeleteDirTree as a user the permission bits bind: as this process when it is not root, else in a
// child process as the unprivileged user `kNobody` (the tree must be that user's). False when it
// could not be run.
bool DeleteAsUser(const std::string& base, const std::string& sub, TDeleteCounts& c) {
    if (geteuid() != 0) {
        DeleteDirTree(base, sub, c.Dirs, c.Errors, c.Files);
        return true;
    }
    int fds[2];
    // After fork the child has its own copy of memory, so counts it stored in `c` would never
    // reach the parent; the pipe carries them.
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        TDeleteCounts counts;
        // The order matters: the groups go first and the user last, because a process that has
        // given up root may no longer change its groups. If a step fails, the child leaves before
        // it deletes anything.
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(2);
        DeleteDirTree(base, sub, counts.Dirs, counts.Errors, counts.Files);
        // _exit skips the exit handlers and buffered output inherited from the test program, which
        // must run once, in the parent.
        _exit(write(fds[1], &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts) ? 0 : 3);
    }
    // The parent has to close its own writing end, or the read below would wait forever if the
    // child ended without sending anything.
    close(fds[1]);
    const bool got = read(fds[0], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
    close(fds[0]);
    int status = 0;
    // Collects the child even when the read failed, so that no zombie stays behind.
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives the tree below (and with) `path` to the user DeleteAsUser runs as.
void GiveToUser(const std::string& path) {
    // Without root the files already belong to the user that does the deleting.
    if (geteuid() != 0) return;
    ASSERT_EQ(qvtest::Run("chown -R " + std::to_string(kNobody) + " " + qvtest::Quote(path)), 0);
}

}  // namespace

TEST(FileSystem, DeleteDirTreeEmptiesReadOnlyFolders) {
    TempDir tmp;
    const std::string base = tmp / "base";
    // Removing an entry needs write permission on the folder that holds it. With t, ro and sub all
    // set to 0555, the tree can only go if the deletion first makes each of them writable.
    ASSERT_TRUE(LongForceDirectories(base + "/t/ro/sub"));
    qvtest::WriteText(base + "/t/ro/f", "");
    qvtest::WriteText(base + "/t/ro/sub/g", "");
    ASSERT_EQ(chmod((base + "/t/ro/sub").c_str(), 0555), 0);
    ASSERT_EQ(chmod((base + "/t/ro").c_str(), 0555), 0);
    ASSERT_EQ(chmod((base + "/t").c_str(), 0555), 0);
    // Covers `base` as well, which the user must be able to write to in order to remove t from it.
    GiveToUser(tmp.Path());
    TDeleteCounts c;
    ASSERT_TRUE(DeleteAsUser(base, "t", c));
    EXPECT_EQ(c.Errors, 0u);
    // The files are f and g, the folders t, ro and sub.
    EXPECT_EQ(c.Files, 2u);
    EXPECT_EQ(c.Dirs, 3u);
    EXPECT_FALSE(qvtest::Exists(base + "/t"));
}

TEST(FileSystem, DeleteDirTreeCounts) {
    TempDir tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(LongForceDirectories(base + "/t/a/b"));
    ASSERT_TRUE(LongForceDirectories(base + "/t/c"));
    qvtest::WriteText(base + "/t/f1", "");
    qvtest::WriteText(base + "/t/a/f2", "");
    qvtest::WriteText(base + "/t/a/b/f3", "");
    qvtest::WriteText(base + "/t/c/f4", "");
    // A link to a folder outside: removed as a link, its target untouched.
    ASSERT_EQ(mkdir((tmp / "outside").c_str(), 0755), 0);
    qvtest::WriteText(tmp / "outside/keep", "keep");
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (base + "/t/a/out").c_str()), 0);

    unsigned dirs = 0, errors = 0, files = 0;
    // Only "t" below the base is deleted, so the base itself has to survive.
    DeleteDirTree(base, "t", dirs, errors, files);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(files, 5u);  // four files and the link
    EXPECT_EQ(dirs, 4u);   // t, a, b, c
    EXPECT_FALSE(qvtest::Exists(base + "/t"));
    EXPECT_TRUE(LongDirectoryExists(base, false));
    EXPECT_EQ(qvtest::ReadText(tmp / "outside/keep"), "keep");

    // Nothing to delete: nothing counted.
    DeleteDirTree(base, "none", dirs, errors, files);
    // The call adds to the counters and does not reset them: the 5 files and 4 folders from before
    // still make 9.
    EXPECT_EQ(dirs + errors + files, 9u);
}

TEST(FileSystem, DeleteDirTreeKeepsWhatHoldsAnUndeletableFile) {
    // Undeletable: a read-only folder of another user, whose bits the deleting user may not change.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    TempDir tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(LongForceDirectories(base + "/x/y/locked"));
    ASSERT_TRUE(LongForceDirectories(base + "/x/other"));
    qvtest::WriteText(base + "/x/f", "");
    qvtest::WriteText(base + "/x/y/g", "");
    qvtest::WriteText(base + "/x/other/h", "");
    const std::string stuck = base + "/x/y/locked/stuck";
    qvtest::WriteText(stuck, "");
    GiveToUser(tmp.Path());
    // Has to come after GiveToUser, whose recursive change of owner would hand this folder over
    // too. Mode 0555 still lets the user list and enter it, but not remove `stuck`.
    ASSERT_EQ(chown((base + "/x/y/locked").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((base + "/x/y/locked").c_str(), 0555), 0);

    TDeleteCounts c;
    // An empty second argument makes the base itself the target, so it is among the folders that
    // fail.
    ASSERT_TRUE(DeleteAsUser(base, "", c));
    // One error for the file, one for each folder above it up to base (not empty).
    EXPECT_EQ(c.Errors, 1u + 3u);  // stuck; y, x and base fail as not empty; locked adds nothing
    EXPECT_EQ(c.Files, 3u);        // f, g, h
    EXPECT_EQ(c.Dirs, 1u);         // other
    EXPECT_TRUE(qvtest::Exists(stuck));
    EXPECT_EQ(ModeOf(base + "/x/y/locked"), 0555u);
    // The failure in one branch does not stop the others from being deleted.
    EXPECT_FALSE(qvtest::Exists(base + "/x/other"));
    EXPECT_FALSE(qvtest::Exists(base + "/x/f"));
}

TEST(FileSystem, EveryWrapperReachesDeepPaths) {
    TempDir tmp;
    std::string deep = tmp.Path();
    while (deep.size() < 5200) deep += "/" + std::string(120, 'p');
    // This is past the 4096 bytes Linux takes in one path, while each name of 120 characters stays
    // within the usual limit of 255. Only the length of the whole path is put to the test.
    ASSERT_GT(deep.size(), 5000u);
    EXPECT_TRUE(LongForceDirectories(deep));
    EXPECT_TRUE(LongDirectoryExists(deep, true));
    const std::string file = deep + "/data.bin";
    int err = 0;
    auto out = TFileStream::Create(file, err);
    ASSERT_TRUE(out) << err;
    auto data = qvtest::MakeData(70000, 4);
    out->Write(data.data(), data.size());
    out.reset();
    EXPECT_TRUE(LongFileExists(file, false));
    EXPECT_EQ(GetFileSize64(file), 70000u);
    EXPECT_EQ(LongFileGetAttr(file, false), faArchive);
    EXPECT_EQ(LongFileSetAttr(file, faReadOnly, false), 0);
    EXPECT_EQ(LongFileGetAttr(file, false), faArchive | faReadOnly);
    TFileTimes times{true, 0, UnixToFileTime(1500000000, 0), UnixToFileTime(1600000000, 0)};
    // The file is read-only by now, but on POSIX its owner may still set explicit times.
    EXPECT_EQ(SetFileTimes(file, times, false, true, false), 0);
    auto listed = List(deep);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed["data.bin"].LastWriteTime, times.LastWriteTime);
    EXPECT_EQ(listed["data.bin"].Size, 70000u);
    EXPECT_FALSE(IsDirEmpty(deep));
    auto in = TFileStream::OpenRead(file, err);
    ASSERT_TRUE(in);
    std::vector<uint8_t> back(data.size());
    EXPECT_EQ(in->Read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, data);
    in.reset();
    std::string target;
    EXPECT_FALSE(GetLinkTarget(file, target));
    EXPECT_FALSE(IsReparseDir(file, false));
    TFindData found;
    EXPECT_TRUE(GetFindData(file, found));
    EXPECT_EQ(found.Name, "data.bin");

    unsigned dirs = 0, errors = 0, files = 0;
    // All levels bear the same name, so this names the topmost one and takes the whole chain with
    // it. The read-only file goes too, as removal depends on the folder's permissions and not on
    // the file's.
    DeleteDirTree(tmp.Path(), std::string(120, 'p'), dirs, errors, files);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(files, 1u);
    // Each level adds 121 characters, so 5200 takes about 43 folders from a short temporary path.
    // The looser bound holds as long as that path is under 360 characters.
    EXPECT_GT(dirs, 40u);
    EXPECT_FALSE(LongDirectoryExists(deep, true));
}
