// The file calls on Windows: the three FILETIME times, the attribute word as Windows keeps it, read-only
// files, and paths far past 260 characters. Where wine does not behave as Windows (checked with the
// bare Windows call first, so our code is not the one to blame), the test is skipped and says why.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/FileAttr.h"
#include "core/FileSystem.h"
#include "core/FileTimes.h"
#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"
#include "support/TestSupport.h"

using namespace qv;

namespace {

// 2021-06-01 12:34:56.789 0123 UTC and two other times of the same kind, 100 ns apart from whole seconds.
constexpr TFileTime kWrite = 132670004967890123ULL;
constexpr TFileTime kAccess = 132670004967890123ULL + 36000000000ULL + 7;
constexpr TFileTime kCreation = 132670004967890123ULL - 36000000000ULL + 3;

FILETIME Ft(TFileTime t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }
TFileTime FromFt(const FILETIME& t) { return (static_cast<TFileTime>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Wine keeps no creation time of its own: one set through SetFileTime reads back as the write time.
bool SystemKeepsCreationTime(const std::string& probe) {
    qvtest::WriteText(probe, "p");
    TUniqueHandle h(CreateFileW(LongPathW(probe).c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    const FILETIME creation = Ft(kCreation), write = Ft(kWrite);
    FILETIME back{};
    return h && SetFileTime(h.Get(), &creation, nullptr, &write) && GetFileTime(h.Get(), &back, nullptr, nullptr) &&
           FromFt(back) == kCreation;
}

// Wine reports FILE_ATTRIBUTE_ARCHIVE on every file and cannot clear it.
bool SystemClearsArchive(const std::string& probe) {
    qvtest::WriteText(probe, "p");
    const std::wstring path = LongPathW(probe);
    return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN) &&
           (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_ARCHIVE) == 0;
}

// Wine lets root write a read-only file (as any other user it refuses, as Windows does).
bool SystemRefusesWritingReadOnly(const std::string& probe) {
    qvtest::WriteText(probe, "p");
    const std::wstring path = LongPathW(probe);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    TUniqueHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return !h;
}

// The three times the tests set, valid.
TFileTimes KnownTimes() {
    TFileTimes times;
    times.Valid = true;
    times.CreationTime = kCreation;
    times.LastAccessTime = kAccess;
    times.LastWriteTime = kWrite;
    return times;
}

}  // namespace

TEST(WindowsFileTimes, WriteAndAccessTimesToTheHundredNanoseconds) {
    qvtest::TempDir tmp;
    const std::string file = tmp / "f.txt";
    qvtest::WriteText(file, "x");
    TFileTimes times = KnownTimes();
    ASSERT_EQ(SetFileTimes(file, times, false, true, false), 0);
    TFileTimes back;
    GetFileTimes(file, false, back);
    ASSERT_TRUE(back.Valid);
    EXPECT_EQ(back.LastWriteTime, kWrite);
    EXPECT_EQ(back.LastAccessTime, kAccess);
    EXPECT_EQ(GetFileWriteTime(file), kWrite);

    // A folder's times go through a handle opened for backup semantics.
    qvtest::MakeDirs(tmp / "d");
    ASSERT_EQ(SetFileTimes(tmp / "d", times, false, true, false), 0);
    GetEntryTimes(tmp / "d", true, false, back);
    ASSERT_TRUE(back.Valid);
    EXPECT_EQ(back.LastWriteTime, kWrite);
    // Only the last write time without setAll.
    times.LastWriteTime = kWrite + 10000000;
    times.LastAccessTime = kAccess + 10000000;
    ASSERT_EQ(SetFileTimes(file, times, false, false, false), 0);
    GetFileTimes(file, false, back);
    EXPECT_EQ(back.LastWriteTime, kWrite + 10000000);
    EXPECT_EQ(back.LastAccessTime, kAccess);
}

TEST(WindowsFileTimes, CreationTimeIsSet) {
    qvtest::TempDir tmp;
    if (!SystemKeepsCreationTime(tmp / "probe"))
        GTEST_SKIP() << "wine: a file's creation time cannot be set (it reads back as the write time)";
    const std::string file = tmp / "f.txt";
    qvtest::WriteText(file, "x");
    TFileTimes times = KnownTimes();
    ASSERT_EQ(SetFileTimes(file, times, false, true, false), 0);
    TFileTimes back;
    GetFileTimes(file, false, back);
    EXPECT_EQ(back.CreationTime, kCreation);
}

TEST(WindowsAttributes, TheWordAsWindowsKeepsIt) {
    qvtest::TempDir tmp;
    const std::string file = tmp / "f.txt";
    qvtest::WriteText(file, "x");
    ASSERT_EQ(LongFileSetAttr(file, faHidden | faArchive, false), 0);
    EXPECT_EQ(LongFileGetAttr(file, false), faHidden | faArchive);
    ASSERT_EQ(LongFileSetAttr(file, faArchive, false), 0);
    EXPECT_EQ(LongFileGetAttr(file, false), faArchive);
    EXPECT_EQ(LongFileGetAttr(tmp / "missing", false), -1);
    EXPECT_NE(LongFileGetAttr(tmp.Path(), false) & faDirectory, 0);

    if (!SystemClearsArchive(tmp / "probe"))
        GTEST_SKIP() << "wine: FILE_ATTRIBUTE_ARCHIVE is always reported and cannot be cleared";
    ASSERT_EQ(LongFileSetAttr(file, faHidden, false), 0);
    EXPECT_EQ(LongFileGetAttr(file, false), faHidden);
}

TEST(WindowsAttributes, ReadOnlyFilesRefuseWriting) {
    qvtest::TempDir tmp;
    const std::string file = tmp / "ro.txt";
    qvtest::WriteText(file, "x");
    ASSERT_EQ(LongFileSetAttr(file, faReadOnly | faArchive, false), 0);
    EXPECT_NE(LongFileGetAttr(file, false) & faReadOnly, 0);
    if (!SystemRefusesWritingReadOnly(tmp / "probe"))
        GTEST_SKIP() << "wine: a read-only file stays writable for root";
    TUniqueHandle h(CreateFileW(LongPathW(file).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(WindowsLongPaths, FoldersFilesAndTimesFarPast260Characters) {
    qvtest::TempDir tmp;
    std::string deep = tmp.Path();
    while (deep.size() < 600) deep += "\\" + std::string(100, 'd');
    ASSERT_TRUE(LongForceDirectories(deep));
    EXPECT_TRUE(LongDirectoryExists(deep, false));
    const std::string file = deep + "/f.bin";
    qvtest::WriteAll(WideToUtf8(LongPathW(file)), qvtest::MakeData(1000, 1));
    EXPECT_TRUE(LongFileExists(file, false));
    EXPECT_EQ(GetFileSize64(file), 1000u);
    TFileTimes times;
    times.Valid = true;
    times.LastAccessTime = times.LastWriteTime = kWrite;
    EXPECT_EQ(SetFileTimes(file, times, false, true, false), 0);
    EXPECT_EQ(GetFileWriteTime(file), kWrite);
    unsigned dirs = 0, errors = 0, files = 0;
    DeleteDirTree(tmp.Path(), std::string(100, 'd'), dirs, errors, files);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(files, 1u);
    EXPECT_FALSE(LongDirectoryExists(deep, false));
}

TEST(WindowsLongPaths, WithoutTheLongFormTheyDoNotOpen) {
    // The premise of the test above: only the "\\?\" form reaches that deep, so passing proves it is used.
    qvtest::TempDir tmp;
    std::string deep = tmp.Path();
    while (deep.size() < 400) deep += "\\" + std::string(100, 'e');
    ASSERT_TRUE(LongForceDirectories(deep));
    const std::wstring plain = Utf8ToWide(deep);
    if (GetFileAttributesW(plain.c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "wine: a path longer than 260 characters opens even without the \\\\?\\ prefix";
    EXPECT_NE(GetFileAttributesW(LongPathW(deep).c_str()), INVALID_FILE_ATTRIBUTES);
}
