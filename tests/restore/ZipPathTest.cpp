// Finding an archive inside a path, as text and against the disk.
#include <gtest/gtest.h>

#include <string>

#include "RestoreTestUtil.h"
#include "restore/ZipPath.h"

using namespace qv;
using namespace qvtest;

TEST(SplitZipPath, Examples) {
    struct {
        const char* in;
        bool found;
        const char* archive;
        const char* member;
    } cases[] = {
        {"/b/arch.zip/sub/a.txt", true, "/b/arch.zip", "sub/a.txt"},
        {"/b/arch.zip", true, "/b/arch.zip", ""},
        {"/b/arch.zip/", true, "/b/arch.zip", ""},
        {"/b/ARCH.ZIP/x", true, "/b/ARCH.ZIP", "x"},
        {"/b/sub/a.txt", false, "/b/sub/a.txt", ""},
        {"/b/a.zip/c.zip/d", true, "/b/a.zip/c.zip", "d"},
        {"/b/x.zipper/d", false, "/b/x.zipper/d", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // Written with "/", taken in the system's form.
        std::string path = NativeName(c.in), member = "junk";
        EXPECT_EQ(SplitZipPath(path, member), c.found) << c.in;
        EXPECT_EQ(path, NativeName(c.archive)) << c.in;
        EXPECT_EQ(member, NativeName(c.member)) << c.in;
    }
}

TEST(SplitZipPath, FolderNamedZipOnDiskIsAFolder) {
    TempDir t;
    MakeDir(t / "photos.zip/sub");
    std::string path = t / "photos.zip/sub/a.txt", member;
    EXPECT_TRUE(SplitZipPath(path, member));  // the pure text form finds it
    path = t / "photos.zip/sub/a.txt";
    EXPECT_FALSE(SplitZipPathOnDisk(path, member));
    EXPECT_EQ(path, t / "photos.zip/sub/a.txt");
}

TEST(SplitZipPath, OnDiskTheArchiveIsAnExistingFile) {
    TempDir t;
    WriteText(t / "a.zip", "not read here");
    MakeDir(t / "photos.zip");
    WriteText(t / "photos.zip/b.zip", "");
    const struct {
        std::string In;
        std::string Archive;
        std::string Member;
    } cases[] = {
        // A member named like an archive stays a member of the archive on disk.
        {t / "a.zip/inner.zip/x", t / "a.zip", "inner.zip/x"},
        {t / "a.zip/inner.zip", t / "a.zip", "inner.zip"},
        {t / "photos.zip/b.zip/m", t / "photos.zip/b.zip", "m"},
        // No archive on disk: the last part with the extension that is no folder, so the missing
        // archive is reported as one.
        {t / "gone.zip/x", t / "gone.zip", "x"},
    };
    for (const auto& c : cases) {
        std::string path = c.In, member;
        EXPECT_TRUE(SplitZipPathOnDisk(path, member)) << c.In;
        EXPECT_EQ(path, c.Archive) << c.In;
        EXPECT_EQ(member, NativeName(c.Member)) << c.In;
    }
}
