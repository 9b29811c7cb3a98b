/*
 * Runs TFileStream against real files on a POSIX system. A failed open comes back as an empty
 * pointer with an errno value in `err`, while a refused write or seek on an open stream throws
 * EStreamError, and a full medium shows only as a short count from Write. Tests that need files
 * make their own TempDir, so they share none. Where written content is read back through its path,
 * the writing stream is closed or reset first.
 */
#include "core/FileStream.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/DeepPath.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

TEST(FileStream, CreateWriteReadBack) {
    TempDir tmp;
    auto data = qvtest::MakeData(300000, 7);
    // Starts nonzero, so the check for 0 below proves that Create sets it on success.
    int err = -1;
    auto out = TFileStream::Create(tmp / "a.bin", err);
    ASSERT_TRUE(out);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(out->Write(data.data(), data.size()), data.size());
    EXPECT_EQ(out->Position(), 300000);
    EXPECT_EQ(out->Size(), 300000);
    EXPECT_EQ(out->Close(), 0);
    EXPECT_EQ(qvtest::ReadAll(tmp / "a.bin"), data);

    auto in = TFileStream::OpenRead(tmp / "a.bin", err);
    ASSERT_TRUE(in);
    // The ten spare bytes make the second request 200010 bytes with only 200000 left, so it comes
    // back short and the read after it gives 0.
    std::vector<uint8_t> back(data.size() + 10);
    // Read fills the whole request unless the file ends first.
    EXPECT_EQ(in->Read(back.data(), 100000), 100000u);
    EXPECT_EQ(in->Read(back.data() + 100000, back.size() - 100000), 200000u);
    EXPECT_EQ(in->Read(back.data(), 10), 0u);
    back.resize(data.size());
    EXPECT_EQ(back, data);
    in->Seek(299990);
    EXPECT_EQ(in->Position(), 299990);
    uint8_t tail[20];
    EXPECT_EQ(in->Read(tail, sizeof tail), 10u);
    EXPECT_EQ(tail[0], data[299990]);
}

TEST(FileStream, CreateTruncatesAndUsesUmask) {
    TempDir tmp;
    qvtest::WriteText(tmp / "t", "old content that is long");
    // The umask belongs to the whole process, so it is put back before any ASSERT can leave the
    // test early.
    mode_t old = umask(027);
    int err = 0;
    auto out = TFileStream::Create(tmp / "t", err);
    auto fresh = TFileStream::Create(tmp / "n", err);
    umask(old);
    ASSERT_TRUE(out && fresh);
    out->Write("new", 3);
    out.reset();
    EXPECT_EQ(qvtest::ReadText(tmp / "t"), "new");
    struct stat st;
    ASSERT_EQ(stat((tmp / "n").c_str(), &st), 0);
    // A mode of 0666 less the bits of umask 027 gives 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(FileStream, OpenFailuresGiveErrno) {
    TempDir tmp;
    int err = 0;
    EXPECT_FALSE(TFileStream::OpenRead(tmp / "missing", err));
    EXPECT_EQ(err, ENOENT);
    // A plain read-only open() of a folder succeeds on POSIX, so this refusal takes a check beyond
    // that call.
    EXPECT_FALSE(TFileStream::OpenRead(tmp.Path(), err));
    EXPECT_EQ(err, EISDIR);
    EXPECT_FALSE(TFileStream::Create(tmp / "no/such/dir/f", err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(TFileStream::OpenRead("", err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(TFileStream::FromHandle(-1, err));
    EXPECT_EQ(err, EBADF);
}

TEST(FileStream, OnlyRegularFilesAreOpenedForReading) {
    TempDir tmp;
    qvtest::TFifoWriter fifo(tmp / "fifo", "data");  // a blocking open would take the writer's data
    // A device is no regular file either, and the link shows that the target is what gets judged.
    ASSERT_EQ(symlink("/dev/null", (tmp / "null").c_str()), 0);
    ASSERT_EQ(symlink("fifo", (tmp / "fifolink").c_str()), 0);
    for (const char* name : {"fifo", "null", "fifolink"}) {
        int err = 0;
        EXPECT_FALSE(TFileStream::OpenRead(tmp / name, err)) << name;
        EXPECT_EQ(err, EINVAL) << name;
    }
    qvtest::WriteText(tmp / "file", "x");
    ASSERT_EQ(symlink("file", (tmp / "filelink").c_str()), 0);
    int err = 0;
    auto in = TFileStream::OpenRead(tmp / "filelink", err);
    ASSERT_TRUE(in);
    char c = 0;
    EXPECT_EQ(in->Read(&c, 1), 1u);
    EXPECT_EQ(c, 'x');
}

// A file seen as a regular file just before: whatever has been put in its place since is refused
// as it stands there (a link is not followed, whatever it points at); a file gives its size.
TEST(FileStream, SeenFileOpensOnlyTheFileItself) {
    TempDir tmp;
    qvtest::TFifoWriter fifo(tmp / "fifo", "data");
    qvtest::WriteText(tmp / "file", "12345");
    ASSERT_EQ(symlink("file", (tmp / "filelink").c_str()), 0);
    ASSERT_EQ(symlink("fifo", (tmp / "fifolink").c_str()), 0);
    struct TCase {
        const char* Name;
        int Err;
    } cases[] = {{"file", 0}, {"filelink", ELOOP}, {"fifolink", ELOOP}, {"fifo", EINVAL}, {".", EISDIR},
                 {"missing", ENOENT}};
    for (const TCase& c : cases) {
        // Neither starting value is an expected result, so an output left unset fails the checks.
        int err = -1;
        int64_t size = 99;
        auto in = TFileStream::OpenSeenFile(tmp / c.Name, err, size);
        EXPECT_EQ(err, c.Err) << c.Name;
        EXPECT_EQ(static_cast<bool>(in), c.Err == 0) << c.Name;
        EXPECT_EQ(size, c.Err == 0 ? 5 : -1) << c.Name;
    }
    int err = 0;
    int64_t size = 0;
    auto in = TFileStream::OpenSeenFile(tmp / "file", err, size);
    ASSERT_TRUE(in);
    char buf[5];
    EXPECT_EQ(in->Read(buf, 5), 5u);  // reads block as reads of a file do
    EXPECT_EQ(std::string(buf, 5), "12345");
}

TEST(FileStream, FromHandleAdoptsAndKeepsPosition) {
    TempDir tmp;
    qvtest::WriteText(tmp / "f", "0123456789");
    int fd = open((tmp / "f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Moves the descriptor off 0 first, so a position of 4 can only come from asking the
    // descriptor.
    ASSERT_EQ(lseek(fd, 4, SEEK_SET), 4);
    int err = -1;
    // The stream owns `fd` from here on, and the test must not close it itself.
    auto s = TFileStream::FromHandle(fd, err);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Position(), 4);
    char buf[3];
    EXPECT_EQ(s->Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "456");
    s.reset();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed with the stream
    // A position the caller knows is taken as it is.
    fd = open((tmp / "f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    s = TFileStream::FromHandle(fd, err, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(s->Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "012");
}

TEST(FileStream, RealErrorRaisesWithErrno) {
    TempDir tmp;
    qvtest::WriteText(tmp / "r", "abc");
    int err = 0;
    auto in = TFileStream::OpenRead(tmp / "r", err);
    ASSERT_TRUE(in);
    try {
        // The stream opens without complaint; it is the write on a read-only descriptor that the
        // system refuses with EBADF.
        in->Write("x", 1);  // opened read-only
        FAIL() << "no exception";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.OsError(), EBADF);
    }
    EXPECT_THROW(in->Seek(-1), EStreamError);
}

TEST(FileStream, FullMediumGivesShortWrite) {
    int err = 0;
    // On Linux, writes to /dev/full fail with ENOSPC. The stream reports that as a count of 0 and
    // does not throw, so a caller has to compare the count with what it asked for.
    auto full = TFileStream::Create("/dev/full", err);
    ASSERT_TRUE(full) << err;
    char block[4096] = {};
    EXPECT_EQ(full->Write(block, sizeof block), 0u);
}

TEST(FileStream, PartialWriteOnFullFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a small tmpfs (root)";
    TempDir tmp;
    std::string mnt = tmp / "mnt";
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    // 64 KiB cannot hold the 200000 bytes written below, so the write must stop partway.
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "mount not allowed";
    {
        // The inner scope closes the stream before umount, which would fail as busy with a file
        // still open.
        int err = 0;
        auto out = TFileStream::Create(mnt + "/big", err);
        ASSERT_TRUE(out);
        auto data = qvtest::MakeData(200000, 3, false);
        size_t put = out->Write(data.data(), data.size());
        EXPECT_GT(put, 0u);
        EXPECT_LT(put, data.size());
        // The position moves by the bytes stored, not by the bytes requested.
        EXPECT_EQ(out->Position(), static_cast<int64_t>(put));
    }
    umount(mnt.c_str());
}

TEST(FileStream, DeepPathBeyondPathMax) {
    TempDir tmp;
    // Linux limits a path passed to one system call to 4096 bytes, so handing this one to open()
    // whole would fail with ENAMETOOLONG.
    std::string deep = qvtest::MakeDeepFolders(tmp.Path(), 5000);
    ASSERT_GT(deep.size(), 5000u);
    std::string file = deep + "/deep.txt";
    int err = 0;
    auto out = TFileStream::Create(file, err);
    ASSERT_TRUE(out) << err;
    out->Write("deep", 4);
    out.reset();
    auto in = TFileStream::OpenRead(file, err);
    ASSERT_TRUE(in) << err;
    char buf[8];
    EXPECT_EQ(in->Read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "deep");
    EXPECT_EQ(in->Size(), 4);
}
