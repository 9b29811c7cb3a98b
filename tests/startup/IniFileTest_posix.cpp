// The settings file where POSIX behaviour matters: named pipes, links and permissions, and a full medium
// (a tmpfs in a mount namespace of the test's own).
#include "startup/IniFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

using namespace qv;
using qvtest::Exists;
using qvtest::ReadText;
using qvtest::TempDir;
using qvtest::WriteText;

namespace {

// The names in a folder (hidden ones included), sorted.
std::vector<std::string> Entries(const std::string& dir) {
    std::string out;
    qvtest::Run("ls -A " + qvtest::Quote(dir), &out);
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        names.push_back(out.substr(start, nl - start));
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(IniFile, ANamedPipeIsNotWaitedOn) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    TIniFile fifo(dir / "fifo.ini");
    EXPECT_EQ(fifo.Load(), TIniLoad::ilUnreadable);
}

TEST(IniFile, ALinkStaysALinkAndTheFileKeepsItsPermissions) {
    TempDir dir;
    WriteText(dir / "real.ini", "[Config]\nTop=1\n");
    ASSERT_EQ(::chmod((dir / "real.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.ini", (dir / "link.ini").c_str()), 0);
    ASSERT_TRUE(WriteIniInteger(dir / "link.ini", "Config", "Top", 2));
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadText(dir / "real.ini"), "[Config]\nTop=2\n");
    EXPECT_EQ(ModeOf(dir / "real.ini"), 0640u);
    // A new file is private to the user.
    ASSERT_TRUE(WriteIniInteger(dir / "new.ini", "Config", "Top", 2));
    EXPECT_EQ(ModeOf(dir / "new.ini"), 0600u);
}

// A write that runs out of room (a full, small tmpfs) leaves the old file byte for byte and no
// temporary file. Runs in a child with a mount namespace of its own, so the mount never outlives it.
TEST(IniFile, AWriteThatRunsOutOfRoomLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string mountPoint = dir / "small";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
    enum : int { kSkip = 77, kOk = 0, kNotFull = 10, kWriteSucceeded = 11, kChanged = 12, kLeftover = 13 };
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0)
            ::_exit(kSkip);
        const std::string file = mountPoint + "/qvrestore.ini";
        const std::string old = "[Config]\nTop=1\nTarget=/old\n[DirDialog]\nHistory0=/a\n";
        WriteText(file, old);
        // Fill the rest of the file system.
        FILE* filler = std::fopen((mountPoint + "/filler").c_str(), "wb");
        if (!filler) ::_exit(kNotFull);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        TIniFile ini(file);
        ini.Load();
        ini.WriteString("Config", "Target", std::string(3000, 'n'));
        if (ini.Save()) ::_exit(kWriteSucceeded);
        if (ReadText(file) != old) ::_exit(kChanged);
        if (Entries(mountPoint) != std::vector<std::string>{"filler", "qvrestore.ini"}) ::_exit(kLeftover);
        ::_exit(kOk);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "no permission to mount a tmpfs in a mount namespace of our own";
    EXPECT_EQ(WEXITSTATUS(status), kOk) << "10 not full, 11 write reported success, 12 file changed, 13 leftover";
}
