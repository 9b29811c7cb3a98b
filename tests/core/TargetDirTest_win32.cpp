// The target folder on Windows: names that are not plain names below it are refused, a link (symbolic
// link or junction) below it is never followed, and a pending file is renamed into place through its
// own handle while an existing file of that name stays intact on every failure.
#include "core/TargetDir.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/FileAttr.h"
#include "core/FileStream.h"
#include "core/FileSystem.h"
#include "core/SystemError.h"
#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

namespace {

// ERROR_STOPPED_ON_SYMLINK: a walk met a link where it needed a folder.
constexpr int kLinkOnTheWay = 681;

std::unique_ptr<TTargetDir> OpenTarget(const std::string& path) {
    int err = 0;
    auto t = TTargetDir::Open(path, err);
    EXPECT_TRUE(t) << path << ": " << err;
    return t;
}

void WriteString(TStream& s, const std::string& text) { s.Write(text.data(), text.size()); }

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// A junction at `link` to the folder `target` (a mount point reparse point, as mklink /J makes it);
// false when the system does not make one.
bool MakeJunction(const std::string& link, const std::string& target) {
    if (!CreateDirectoryW(LongPathW(link).c_str(), nullptr)) return false;
    TUniqueHandle h(CreateFileW(LongPathW(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return false;
    const std::wstring substitute = L"\\??\\" + Utf8ToWide(target);
    const std::wstring print = Utf8ToWide(target);
    // REPARSE_DATA_BUFFER's mount point form: tag, lengths, then both names, each ending in a NUL.
    const size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(8 + 8 + names);
    auto put16 = [&](size_t at, size_t v) {
        buffer[at] = static_cast<unsigned char>(v);
        buffer[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, 8 + names);                                         // ReparseDataLength
    put16(8, 0);                                                 // SubstituteNameOffset
    put16(10, substitute.size() * sizeof(wchar_t));              // SubstituteNameLength
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));        // PrintNameOffset
    put16(14, print.size() * sizeof(wchar_t));                   // PrintNameLength
    std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    DWORD done = 0;
    return DeviceIoControl(h.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                           0, &done, nullptr) != 0;
}

// A symbolic link to a file, made without the privilege where Windows allows it (developer mode).
bool MakeFileLink(const std::string& link, const std::string& target) {
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    return CreateSymbolicLinkW(LongPathW(link).c_str(), LongPathW(target).c_str(), kUnprivileged) ||
           CreateSymbolicLinkW(LongPathW(link).c_str(), LongPathW(target).c_str(), 0);
}

// The file's identity on its volume: the same before and after a rename.
uint64_t FileId(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return 0;
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

uint64_t FileIdOf(const std::string& path) {
    TUniqueHandle h(CreateFileW(LongPathW(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h ? FileId(h.Get()) : 0;
}

}  // namespace

TEST(WindowsTargetDir, NamesThatAreNoPlainNamesBelowItAreRefused) {
    TempDir tmp;
    qvtest::MakeDirs(tmp / "target");
    auto t = OpenTarget(tmp / "target");
    ASSERT_TRUE(t);
    for (const std::string& rel : std::vector<std::string>{"..", "../x", "..\\x", "a\\..\\..\\x", "a/./b", "C:\\x", "C:x", "a:b", "\\x", "/x",
                                  "\\\\srv\\share\\x", "a\\\\b", "x.", "x ", "a<b", "a>b", "a|b", "a?b", "a*b", "a\"b",
                                  std::string("a\x01" "b")}) {
        SCOPED_TRACE(rel);
        EXPECT_EQ(t->MakeDirs(rel), errUnsafeName);
        int err = 0;
        EXPECT_FALSE(t->CreatePending(rel, err));
        EXPECT_EQ(err, errUnsafeName);
        EXPECT_FALSE(t->CreatePending("", rel, err));
        EXPECT_EQ(err, errUnsafeName);
        EXPECT_EQ(t->SetAttr(rel, faReadOnly), errUnsafeName);
        EXPECT_EQ(t->GetAttr(rel), -1);
    }
    // Nothing was made, neither in the target nor beside it.
    EXPECT_TRUE(qvtest::ListNames(tmp / "target").empty());
    EXPECT_EQ(qvtest::ListNames(tmp.Path()), std::vector<std::string>{"target"});
    // "\" and "/" both delimit.
    EXPECT_EQ(t->MakeDirs("a/b\\c"), 0);
    EXPECT_TRUE(t->IsDir("a\\b/c"));
}

TEST(WindowsTargetDir, JunctionsBelowTheTargetAreNotFollowed) {
    TempDir tmp;
    qvtest::MakeDirs(tmp / "outside");
    qvtest::MakeDirs(tmp / "target");
    qvtest::WriteText(tmp / "outside/victim.txt", "precious");
    if (!MakeJunction(tmp / "target/link", tmp / "outside") || !qvtest::Exists(tmp / "target/link/victim.txt"))
        GTEST_SKIP() << "wine: FSCTL_SET_REPARSE_POINT makes no junction";
    auto t = OpenTarget(tmp / "target");
    ASSERT_TRUE(t);

    EXPECT_EQ(t->MakeDirs("link/newdir"), kLinkOnTheWay);
    EXPECT_EQ(t->CheckWritable("link/newdir"), kLinkOnTheWay);
    int err = 0;
    EXPECT_FALSE(t->CreatePending("link", "victim.txt", err));
    EXPECT_EQ(err, kLinkOnTheWay);
    EXPECT_FALSE(t->CreatePending("link/new.txt", err));
    EXPECT_EQ(err, kLinkOnTheWay);
    EXPECT_EQ(t->SetAttr("link/victim.txt", faReadOnly), kLinkOnTheWay);
    EXPECT_EQ(t->RemoveFile("link/victim.txt"), kLinkOnTheWay);
    int subErr = 0;
    EXPECT_FALSE(t->OpenSub("link", subErr));
    EXPECT_FALSE(t->IsDir("link"));
    EXPECT_TRUE(t->GetAttr("link") & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(Sorted(qvtest::ListNames(tmp / "outside")), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(qvtest::ReadText(tmp / "outside/victim.txt"), "precious");
    EXPECT_FALSE(GetFileAttributesW(LongPathW(tmp / "outside/victim.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(WindowsTargetDir, FileLinksAtTheFinalNameAreReplacedNotFollowed) {
    TempDir tmp;
    qvtest::MakeDirs(tmp / "outside");
    qvtest::MakeDirs(tmp / "target");
    qvtest::WriteText(tmp / "outside/victim.txt", "precious");
    if (!MakeFileLink(tmp / "target/victim.txt", tmp / "outside/victim.txt") ||
        !(GetFileAttributesW(LongPathW(tmp / "target/victim.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "wine: CreateSymbolicLinkW makes no symbolic link";
    {
        TUniqueHandle self(CreateFileW(LongPathW(tmp / "target/victim.txt").c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!self) GTEST_SKIP() << "wine: a symbolic link it made cannot be opened as itself (FILE_FLAG_OPEN_REPARSE_POINT gives "
                                   "ERROR_FILE_NOT_FOUND)";
    }
    auto t = OpenTarget(tmp / "target");
    ASSERT_TRUE(t);
    // Attributes and times of the link do not reach its target.
    EXPECT_EQ(t->SetAttr("victim.txt", faReadOnly), 0);
    EXPECT_FALSE(GetFileAttributesW(LongPathW(tmp / "outside/victim.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    TFileTimes times;
    t->GetTimes("victim.txt", false, times);
    EXPECT_FALSE(times.Valid) << "a link has no times of a file";

    int err = 0;
    auto p = t->CreatePending("", "victim.txt", err);
    ASSERT_TRUE(p) << err;
    WriteString(p->Stream(), "restored");
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_EQ(qvtest::ReadText(tmp / "outside/victim.txt"), "precious");
    EXPECT_FALSE(GetFileAttributesW(LongPathW(tmp / "target/victim.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(qvtest::ReadText(tmp / "target/victim.txt"), "restored");
}

TEST(WindowsTargetDir, PendingFileIsRenamedIntoPlaceThroughItsHandle) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->MakeDirs("d"), 0);
    qvtest::WriteText(tmp / "d/f.txt", "original");
    int err = 0;
    auto p = t->CreatePending("d", "f.txt", err);
    ASSERT_TRUE(p) << err;
    EXPECT_EQ(p->FinalName(), "f.txt");
    // The temporary file sits beside the final name under a name of its own.
    ASSERT_FALSE(p->TempName().empty());
    EXPECT_EQ(Sorted(qvtest::ListNames(tmp / "d")), Sorted({"f.txt", p->TempName()}));
    const uint64_t pendingId = FileId(dynamic_cast<TFileStream&>(p->Stream()).Handle());
    ASSERT_NE(pendingId, 0u);
    WriteString(p->Stream(), "replacement");
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "original");
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_TRUE(p->Committed());
    // The very file that was written now has the final name: renamed, not copied.
    EXPECT_EQ(FileIdOf(tmp / "d/f.txt"), pendingId);
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "replacement");
    EXPECT_EQ(qvtest::ListNames(tmp / "d"), std::vector<std::string>{"f.txt"});
    p.reset();
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "replacement");

    // A read-only file of that name is replaced too, and the new file gets the attribute word it was given.
    ASSERT_TRUE(SetFileAttributesW(LongPathW(tmp / "d/f.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    p = t->CreatePending("d/f.txt", err);
    ASSERT_TRUE(p) << err;
    WriteString(p->Stream(), "third");
    p->SetAttr(faReadOnly | faHidden);
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_EQ(qvtest::ReadText(tmp / "d/f.txt"), "third");
    const DWORD attr = GetFileAttributesW(LongPathW(tmp / "d/f.txt").c_str());
    EXPECT_TRUE(attr & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(attr & FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(LongPathW(tmp / "d/f.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsTargetDir, AnExistingFileStaysIntactOnEveryFailure) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    qvtest::WriteText(tmp / "f.txt", "original");
    int err = 0;
    {
        // The write fails half-way, or the run stops: the pending file is dropped without Commit.
        auto p = t->CreatePending("", "f.txt", err);
        ASSERT_TRUE(p) << err;
        WriteString(p->Stream(), "partial new data");
        EXPECT_EQ(qvtest::ReadText(tmp / "f.txt"), "original");
    }
    EXPECT_EQ(qvtest::ReadText(tmp / "f.txt"), "original");
    EXPECT_EQ(qvtest::ListNames(tmp.Path()), std::vector<std::string>{"f.txt"});

    // A folder of the final name is refused; the folder and what is in it stay.
    qvtest::MakeDirs(tmp / "dir.txt");
    qvtest::WriteText(tmp / "dir.txt/inner", "kept");
    {
        auto p = t->CreatePending("", "dir.txt", err);
        ASSERT_TRUE(p) << err;
        WriteString(p->Stream(), "x");
        EXPECT_EQ(p->Commit(), errIsFolder);
        EXPECT_FALSE(p->Committed());
    }
    EXPECT_EQ(qvtest::ReadText(tmp / "dir.txt/inner"), "kept");
    EXPECT_EQ(Sorted(qvtest::ListNames(tmp.Path())), Sorted({"dir.txt", "f.txt"}));

    // The rename fails: another program has the file open and lets nobody delete or rename it.
    TUniqueHandle held(CreateFileW(LongPathW(tmp / "f.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    {
        auto p = t->CreatePending("", "f.txt", err);
        ASSERT_TRUE(p) << err;
        WriteString(p->Stream(), "replacement");
        const int commit = p->Commit();
        if (commit == 0) GTEST_SKIP() << "wine: a file open without FILE_SHARE_DELETE can be renamed over";
        EXPECT_FALSE(p->Committed());
    }
    held.Reset();
    EXPECT_EQ(qvtest::ReadText(tmp / "f.txt"), "original");
    EXPECT_EQ(Sorted(qvtest::ListNames(tmp.Path())), Sorted({"dir.txt", "f.txt"}));
}

TEST(WindowsTargetDir, PathsFarPast260Characters) {
    TempDir tmp;
    auto t = OpenTarget(tmp.Path());
    ASSERT_TRUE(t);
    std::string rel = std::string(100, 'a');
    for (int i = 0; i < 5; ++i) rel += "\\" + std::string(100, static_cast<char>('b' + i));
    ASSERT_GT(tmp.Path().size() + rel.size(), 500u);
    EXPECT_EQ(t->MakeDirs(rel), 0);
    EXPECT_TRUE(t->IsDir(rel));
    int err = 0;
    auto p = t->CreatePending(rel + "\\" + std::string(150, 'f'), err);
    ASSERT_TRUE(p) << err;
    WriteString(p->Stream(), "deep");
    EXPECT_EQ(p->Commit(), 0);
    const std::string file = tmp.Path() + "\\" + rel + "\\" + std::string(150, 'f');
    EXPECT_EQ(qvtest::ReadText(file), "deep");
    EXPECT_TRUE(t->FileExists(rel + "\\" + std::string(150, 'f')));
    EXPECT_EQ(t->RemoveFile(rel + "\\" + std::string(150, 'f')), 0);
    EXPECT_FALSE(qvtest::Exists(file));
}
