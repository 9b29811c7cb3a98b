// The version block (VERSIONINFO resource) the build puts into every Windows program, read back from
// this test program's own file; a file without one gives false and empty fields.
#include <gtest/gtest.h>

#include <string>

#include "core/SysInfo.h"
#include "core/VersionInfo.h"
#include "support/TestSupport.h"

using namespace qv;

TEST(ReadVersionInfo, ReadsTheVersionBlockOfThisTestProgram) {
    TVersionInfo info;
    info.Comments = "stale";
    ASSERT_TRUE(ReadVersionInfo(ProgramFile(), info));
    EXPECT_EQ(info.InternalName, "QvRestore");
    EXPECT_EQ(info.Company, "QvRestore developers");
    EXPECT_EQ(info.Description, "Restore Quorvel files");
    EXPECT_EQ(info.Version, QV_PROJECT_VERSION);
    EXPECT_EQ(info.Copyright.find("\xC2\xA9 2004-"), 0u) << info.Copyright;  // UTF-8 from the UTF-16 block
    EXPECT_EQ(info.Comments, "");
}

TEST(ReadVersionInfo, FilesWithoutAVersionBlock) {
    qvtest::TempDir dir;
    qvtest::WriteText(dir / "plain.txt", "no version here");
    for (const std::string& file : {dir / "plain.txt", dir / "missing.exe"}) {
        TVersionInfo info;
        info.Version = "stale";
        EXPECT_FALSE(ReadVersionInfo(file, info)) << file;
        EXPECT_EQ(info.Version, "") << file;
    }
}
