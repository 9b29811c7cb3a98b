// The file stream on Windows: reading, writing, seeking and the size through a HANDLE, paths far past
// 260 characters, the share modes it opens with, and the system's errors as codes and EStreamError.
#include "core/FileStream.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/SystemError.h"
#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

namespace {

// A folder below `base` whose path is longer than `minLength` characters (names of 100 characters).
std::string DeepFolder(const std::string& base, size_t minLength) {
    std::string path = base;
    while (path.size() <= minLength) path += "\\" + std::string(100, 'd');
    EXPECT_TRUE(LongForceDirectories(path)) << path;
    return path;
}

// Opens the file with the bare call as another program would; true if the system lets it.
bool OthersMayOpen(const std::string& path, DWORD access) {
    TUniqueHandle h(CreateFileW(LongPathW(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(h);
}

}  // namespace

TEST(WindowsFileStream, WriteSeekSizeAndReadBackFarPast260Characters) {
    TempDir tmp;
    const std::string dir = DeepFolder(tmp.Path(), 400);
    for (const std::string& path : {tmp / "a.bin", dir + "\\a.bin"}) {
        SCOPED_TRACE(path.size());
        const auto data = qvtest::MakeData(300000, 7);
        int err = -1;
        auto out = TFileStream::Create(path, err);
        ASSERT_TRUE(out) << err;
        EXPECT_EQ(err, 0);
        EXPECT_EQ(out->Write(data.data(), data.size()), data.size());
        EXPECT_EQ(out->Position(), 300000);
        EXPECT_EQ(out->Size(), 300000);
        // Writing after a seek back overwrites in place.
        out->Seek(10);
        EXPECT_EQ(out->Write("xyz", 3), 3u);
        EXPECT_EQ(out->Position(), 13);
        EXPECT_EQ(out->Size(), 300000);
        EXPECT_EQ(out->Close(), 0);

        // The bare call with the long form finds what was written.
        TUniqueHandle bare(CreateFileW(LongPathW(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       0, nullptr));
        ASSERT_TRUE(bare);
        LARGE_INTEGER size{};
        ASSERT_TRUE(GetFileSizeEx(bare.Get(), &size));
        EXPECT_EQ(size.QuadPart, 300000);
        bare.Reset();

        auto in = TFileStream::OpenRead(path, err);
        ASSERT_TRUE(in) << err;
        EXPECT_EQ(in->Size(), 300000);
        std::vector<uint8_t> back(data.size() + 10);
        // Read fills the whole request unless the file ends first.
        EXPECT_EQ(in->Read(back.data(), 100000), 100000u);
        EXPECT_EQ(in->Read(back.data() + 100000, back.size() - 100000), 200000u);
        EXPECT_EQ(in->Read(back.data(), 10), 0u);
        back.resize(data.size());
        auto expected = data;
        std::copy_n("xyz", 3, expected.begin() + 10);
        EXPECT_EQ(back, expected);
        in->Seek(299990);
        EXPECT_EQ(in->Position(), 299990);
        uint8_t tail[20];
        EXPECT_EQ(in->Read(tail, sizeof tail), 10u);
        EXPECT_EQ(tail[0], data[299990]);
        // A seek past the end reads nothing.
        in->Seek(400000);
        EXPECT_EQ(in->Read(tail, sizeof tail), 0u);

        int64_t seenSize = -1;
        auto seen = TFileStream::OpenSeenFile(path, err, seenSize);
        ASSERT_TRUE(seen) << err;
        EXPECT_EQ(seenSize, 300000);
    }
}

TEST(WindowsFileStream, CreateTruncatesAnExistingFile) {
    TempDir tmp;
    qvtest::WriteText(tmp / "t", "old content that is long");
    int err = 0;
    auto out = TFileStream::Create(tmp / "t", err);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Size(), 0);
    out->Write("new", 3);
    out.reset();
    EXPECT_EQ(qvtest::ReadText(tmp / "t"), "new");
}

TEST(WindowsFileStream, ShareModes) {
    TempDir tmp;
    qvtest::WriteText(tmp / "r", "data");
    int err = 0;
    {
        // A file being read may still be read and written by others.
        auto in = TFileStream::OpenRead(tmp / "r", err);
        ASSERT_TRUE(in);
        EXPECT_TRUE(OthersMayOpen(tmp / "r", GENERIC_READ));
        EXPECT_TRUE(OthersMayOpen(tmp / "r", GENERIC_WRITE));
    }
    {
        // A file being written may be read by others, but nobody else writes it meanwhile.
        auto out = TFileStream::Create(tmp / "w", err);
        ASSERT_TRUE(out);
        EXPECT_TRUE(OthersMayOpen(tmp / "w", GENERIC_READ));
        EXPECT_FALSE(OthersMayOpen(tmp / "w", GENERIC_WRITE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Another program holding the file open for writing without sharing keeps us out, with the
    // system's code.
    TUniqueHandle locked(CreateFileW(LongPathW(tmp / "r").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(locked);
    EXPECT_FALSE(TFileStream::OpenRead(tmp / "r", err));
    EXPECT_EQ(err, ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(TFileStream::Create(tmp / "r", err));
    EXPECT_EQ(err, ERROR_SHARING_VIOLATION);
}

TEST(WindowsFileStream, OpenFailuresGiveTheSystemsCode) {
    TempDir tmp;
    int err = 0;
    EXPECT_FALSE(TFileStream::OpenRead(tmp / "missing", err));
    EXPECT_TRUE(IsNoEntryError(err)) << err;
    EXPECT_FALSE(TFileStream::OpenRead(tmp.Path(), err));
    EXPECT_EQ(err, errIsFolder);
    EXPECT_FALSE(TFileStream::Create(tmp / "no/such/dir/f", err));
    EXPECT_TRUE(IsNoEntryError(err)) << err;
    EXPECT_FALSE(TFileStream::Create(tmp.Path(), err));
    EXPECT_NE(err, 0);
    EXPECT_FALSE(TFileStream::OpenRead("", err));
    EXPECT_EQ(err, errNoEntry);
    EXPECT_FALSE(TFileStream::FromHandle(INVALID_HANDLE_VALUE, err));
    EXPECT_EQ(err, ERROR_INVALID_HANDLE);
    int64_t size = 0;
    EXPECT_FALSE(TFileStream::OpenSeenFile(tmp / "missing", err, size));
    EXPECT_EQ(size, -1);
}

TEST(WindowsFileStream, FailuresOfAnOpenFileRaiseWithTheSystemsCode) {
    TempDir tmp;
    qvtest::WriteText(tmp / "f", "data");
    int err = 0;
    // A handle opened for writing only cannot be read, one for reading only cannot be written.
    auto writeOnly = TFileStream::FromHandle(
        CreateFileW(LongPathW(tmp / "f").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr),
        err, 0);
    ASSERT_TRUE(writeOnly);
    char buffer[4];
    try {
        writeOnly->Read(buffer, sizeof buffer);
        ADD_FAILURE() << "read through a write-only handle";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.OsError(), ERROR_ACCESS_DENIED);
    }
    auto readOnly = TFileStream::OpenRead(tmp / "f", err);
    ASSERT_TRUE(readOnly);
    try {
        readOnly->Write("x", 1);
        ADD_FAILURE() << "write through a read-only handle";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.OsError(), ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(qvtest::ReadText(tmp / "f"), "data");
    try {
        readOnly->Seek(-1);
        ADD_FAILURE() << "seek before the start";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.OsError(), errInvalid);
    }
    // A closed stream has no file to ask.
    EXPECT_EQ(readOnly->Close(), 0);
    EXPECT_THROW(readOnly->Size(), EStreamError);
}

TEST(WindowsFileStream, FromHandleAdoptsAndKeepsPosition) {
    TempDir tmp;
    qvtest::WriteText(tmp / "f", "0123456789");
    HANDLE h = CreateFileW(LongPathW(tmp / "f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER to{};
    to.QuadPart = 4;
    ASSERT_TRUE(SetFilePointerEx(h, to, nullptr, FILE_BEGIN));
    int err = -1;
    auto s = TFileStream::FromHandle(h, err);
    ASSERT_TRUE(s);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(s->Position(), 4);
    char two[2];
    EXPECT_EQ(s->Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "45");
    // Closed with the stream: the file may then be deleted even by a caller that shares nothing.
    s.reset();
    EXPECT_TRUE(DeleteFileW(LongPathW(tmp / "f").c_str()));
}
