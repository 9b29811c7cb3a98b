// The lock file that stands in for the named mutex: where it lies, what a probe finds (and that it keeps
// nothing and creates nothing), and who the kernel says holds it.
// GoogleTest before the X11 headers, whose macros (None, Status) would break it.
#include <gtest/gtest.h>

#include "terminate/InstanceLock_posix.h"

#include "X11TestSupport_posix.h"
#include "core/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

using namespace qv;
using namespace qv::terminate;
using qvtest::TempDir;

namespace {

// Another open file description of the lock file holding an exclusive flock: a second holder, as far
// as flock is concerned, even in this process.
TUniqueFd LockFile(const std::string& path) {
    // The flock lives as long as this descriptor: when the returned object is reset or destroyed,
    // the kernel drops the lock. A case must therefore keep the result in a variable for as long
    // as the holder should exist.
    TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    EXPECT_TRUE(fd) << path;
    // LOCK_NB turns an unexpected second holder into a failed check at once, where a plain LOCK_EX
    // would hang the test.
    EXPECT_EQ(::flock(fd.Get(), LOCK_EX | LOCK_NB), 0);
    return fd;
}

// There is no O_CREAT here, so a missing file gives false and is not made by the question. A lock
// that is won goes again on return, when fd closes. Since flock conflicts between open file
// descriptions, this also notices a lock kept by the test process itself.
bool CanLock(const std::string& path) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

// With an absolute runtime folder given, neither the fallback base "/unused" nor the user number
// 1000 enters the result, as the first row of the table below shows.
TLockLocation In(const TempDir& dir) { return InstanceLockLocation(dir.Path().c_str(), "/unused", 1000); }

}  // namespace

TEST(InstanceLockLocation, RuntimeFolderOrPrivateFallback) {
    struct Case {
        const char* RuntimeDir;
        const char* Folder;
        bool Private;
    } cases[] = {
        {"/run/user/1000", "/run/user/1000", false},
        {nullptr, "/tmp/quorvel-1000", true},
        {"", "/tmp/quorvel-1000", true},
        {"run/user/1000", "/tmp/quorvel-1000", true},  // a relative path names nothing sure
    };
    for (const Case& c : cases) {
        const TLockLocation location = InstanceLockLocation(c.RuntimeDir, "/tmp", 1000);
        // A null RuntimeDir must not be streamed as a C string, hence the substitute text.
        EXPECT_EQ(location.Folder, c.Folder) << (c.RuntimeDir ? c.RuntimeDir : "(unset)");
        EXPECT_EQ(location.File, std::string(c.Folder) + "/Quorvel.lock");
        EXPECT_EQ(location.MustBePrivate, c.Private);
    }
}

// Free has three causes here: no lock file, no folder, and a file that nobody locks. Only the last
// gives the probe something to open and lock.
TEST(ProbeInstanceLock, FreeLockIsGivenBackAtOnceAndNothingIsCreated) {
    TempDir dir;
    const TLockLocation location = In(dir);

    EXPECT_EQ(ProbeInstanceLock(location).State, ELockState::Free);
    EXPECT_FALSE(qvtest::Exists(location.File)) << "a probe must not create the lock file";

    // A missing folder must read as Free and not as Unknown, because no instance can hold a lock
    // in it.
    const TLockLocation missingFolder = InstanceLockLocation((dir / "gone").c_str(), "/unused", 1000);
    EXPECT_EQ(ProbeInstanceLock(missingFolder).State, ELockState::Free);
    EXPECT_FALSE(qvtest::Exists(dir / "gone"));

    // A lock file left behind by an instance that has ended.
    qvtest::WriteText(location.File, "");
    const TLockProbe probe = ProbeInstanceLock(location);
    EXPECT_EQ(probe.State, ELockState::Free);
    // A nonzero inode shows that the probe really reached the file and did not take the path for a
    // missing one, which would also say Free.
    EXPECT_NE(probe.Inode, 0u);
    // A descriptor left open with its lock inside the probe would make this fresh open fail with
    // LOCK_NB.
    EXPECT_TRUE(CanLock(location.File)) << "the probe kept the lock";
}

TEST(ProbeInstanceLock, HeldLock) {
    TempDir dir;
    const TLockLocation location = In(dir);
    TUniqueFd holder = LockFile(location.File);
    struct stat st {};
    // An independent stat gives the identity that the probe must report. Device and inode are what
    // InstanceLockHolders later searches the kernel's listing for, so a wrong pair would find no
    // holder.
    ASSERT_EQ(::stat(location.File.c_str(), &st), 0);
    const TLockProbe probe = ProbeInstanceLock(location);
    EXPECT_EQ(probe.State, ELockState::Held);
    EXPECT_EQ(probe.Device, st.st_dev);
    EXPECT_EQ(probe.Inode, st.st_ino);
    // This closes the only descriptor with the lock while the file stays, so the answer changes
    // through the lock alone.
    holder.Reset();
    EXPECT_EQ(ProbeInstanceLock(location).State, ELockState::Free);
}

TEST(ProbeInstanceLock, LockFileThatIsNoPlainFileIsNotTrusted) {
    struct Case {
        const char* What;
        // The lambdas capture nothing and so convert to this plain function pointer. They return
        // void, which the ASSERT macros inside them need.
        void (*Make)(const std::string& path, const std::string& other);
        int Error;
    } cases[] = {
        {"symbolic link", [](const std::string& p, const std::string& o) { ASSERT_EQ(::symlink(o.c_str(), p.c_str()), 0); },
         ELOOP},
        // O_NONBLOCK keeps the open from waiting for a writer.
        {"FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL},
        {"folder", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, EINVAL},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const TLockLocation location = In(dir);
        const std::string other = dir / "elsewhere";
        // The file elsewhere is really locked. A probe that followed the symbolic link would
        // answer Held, so Unknown proves that it stopped at the link.
        TUniqueFd holder = LockFile(other);
        c.Make(location.File, other);
        const TLockProbe probe = ProbeInstanceLock(location);
        EXPECT_EQ(probe.State, ELockState::Unknown) << c.What;
        // ELOOP is what open gives for a link it was told not to follow.
        EXPECT_EQ(probe.Error, c.Error) << c.What;
    }
}

TEST(ProbeInstanceLock, FallbackFolderMustBeOursAndClosedToOthers) {
    TempDir base;
    // A null runtime folder selects the private fallback below base. The real user id is needed
    // here, since the folder made later belongs to this user and must pass the owner check.
    const TLockLocation location = InstanceLockLocation(nullptr, base.Path(), ::getuid());
    ASSERT_TRUE(location.MustBePrivate);
    EXPECT_EQ(ProbeInstanceLock(location).State, ELockState::Free) << "no folder: nothing runs";
    EXPECT_FALSE(qvtest::Exists(location.Folder)) << "a probe must not create the folder";

    ASSERT_EQ(::mkdir(location.Folder.c_str(), 0700), 0);
    TUniqueFd holder = LockFile(location.File);
    EXPECT_EQ(ProbeInstanceLock(location).State, ELockState::Held);

    // These modes open the folder to the group (0750), to others (0707) and to both (0777). The
    // owner keeps full access and the lock is still held, so a probe without the mode check would
    // say Held. The modes are set by chmod because, unlike mkdir, it ignores the umask.
    for (mode_t mode : {0750, 0707, 0777}) {
        ASSERT_EQ(::chmod(location.Folder.c_str(), mode), 0);
        const TLockProbe probe = ProbeInstanceLock(location);
        EXPECT_EQ(probe.State, ELockState::Unknown) << std::oct << mode;
        EXPECT_EQ(probe.Error, EPERM);
    }
    // Back to private, so that the next case can fail only because of the link.
    ASSERT_EQ(::chmod(location.Folder.c_str(), 0700), 0);

    // A link in its place, even to a private folder of ours.
    const TLockLocation linked = InstanceLockLocation(nullptr, (base / "links"), ::getuid());
    ASSERT_EQ(::mkdir((base / "links").c_str(), 0700), 0);
    // The target passes the checks for owner and mode and holds a locked file, so only the link
    // itself can be the reason for Unknown.
    ASSERT_EQ(::symlink(location.Folder.c_str(), linked.Folder.c_str()), 0);
    EXPECT_EQ(ProbeInstanceLock(linked).State, ELockState::Unknown);

    // The skip leaves the test here. All checks above have run by then, though the test is
    // reported as skipped for ordinary users.
    if (::getuid() != 0) GTEST_SKIP() << "a folder of another user can only be made by root";
    // Root may enter the folder whoever owns it, so the refusal has to come from comparing the
    // owner, not from a failed open.
    ASSERT_EQ(::chown(location.Folder.c_str(), 65534, 65534), 0);
    const TLockProbe probe = ProbeInstanceLock(location);
    EXPECT_EQ(probe.State, ELockState::Unknown);
    EXPECT_EQ(probe.Error, EPERM);
}

TEST(InstanceLockHolders, TheKernelNamesTheHoldingProcess) {
    TempDir runtime;
    termtest::TChild holder(QV_STANDIN_PATH, {"--no-window"}, {{"XDG_RUNTIME_DIR", runtime.Path()}});
    // Without this wait the probe could run before the child has its lock, and would find it free.
    ASSERT_TRUE(holder.WaitForLine("ready")) << holder.Err();
    const TLockProbe probe = ProbeInstanceLock(In(runtime));
    ASSERT_EQ(probe.State, ELockState::Held);

    TLockHolders holders = InstanceLockHolders(probe.Device, probe.Inode);
    EXPECT_TRUE(holders.Known);
    // The whole list is compared, so the test process, which has just probed the same file, must
    // not appear in it.
    EXPECT_EQ(holders.Pids, std::vector<pid_t> {holder.Pid()});

    ::kill(holder.Pid(), SIGKILL);
    // kill only sends the signal. The lock is gone for certain once the process has ended and its
    // descriptors are closed.
    ASSERT_TRUE(holder.WaitForEnd());
    holders = InstanceLockHolders(probe.Device, probe.Inode);
    // Known with an empty list means that nobody holds the lock. The unreadable listing below must
    // not look the same, or a failure to read would pass for a free lock.
    EXPECT_TRUE(holders.Known);
    EXPECT_TRUE(holders.Pids.empty());

    EXPECT_FALSE(InstanceLockHolders(probe.Device, probe.Inode, runtime / "no-such-file").Known);
}

TEST(InstanceLockHolders, ReadsTheKernelsListing) {
    TempDir dir;
    // The lines as /proc/locks writes them: only flock entries of that device and inode count, requests
    // still waiting ("->") do not, and a holder outside this process's view makes the answer unknown.
    qvtest::WriteText(dir / "locks",
                      "1: POSIX  ADVISORY  WRITE 100 fe:00:4242 0 EOF\n"
                      "2: FLOCK  ADVISORY  WRITE 200 fe:00:4242 0 EOF\n"
                      "2: -> FLOCK  ADVISORY  WRITE 300 fe:00:4242 0 EOF\n"
                      "3: FLOCK  ADVISORY  WRITE 400 fe:01:4242 0 EOF\n"
                      "4: FLOCK  ADVISORY  WRITE 500 fe:00:42420 0 EOF\n"
                      "5: FLOCK  ADVISORY  READ  600 103:0a:77 0 EOF\n");
    // Device numbers are hexadecimal in the listing and the inode is decimal. Of the first five
    // lines only 200 fits: 100 is a POSIX lock, 300 still waits, 400 has minor number 1, and 500
    // has inode 42420, which merely begins with 4242.
    TLockHolders holders = InstanceLockHolders(makedev(0xfe, 0), 4242, dir / "locks");
    EXPECT_TRUE(holders.Known);
    EXPECT_EQ(holders.Pids, std::vector<pid_t> {200});
    // A major number of three hexadecimal digits must be read whole, and a shared lock (READ)
    // counts as a holder too.
    holders = InstanceLockHolders(makedev(0x103, 0x0a), 77, dir / "locks");
    EXPECT_EQ(holders.Pids, std::vector<pid_t> {600});
    EXPECT_TRUE(InstanceLockHolders(makedev(1, 2), 4242, dir / "locks").Pids.empty());

    // The entry matches in device and inode, but -1 names no process. Leaving it out silently
    // would give an empty list that looks like a free lock.
    qvtest::WriteText(dir / "hidden", "1: FLOCK  ADVISORY  WRITE -1 fe:00:4242 0 EOF\n");
    EXPECT_FALSE(InstanceLockHolders(makedev(0xfe, 0), 4242, dir / "hidden").Known);
}
