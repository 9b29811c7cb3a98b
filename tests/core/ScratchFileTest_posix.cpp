/*
 * Checks that a scratch file works as a read and write stream, is open to its owner alone and
 * leaves no entry in its folder, and that a failed creation gives an empty result and the system's
 * error code.
 */
#include "core/ScratchFile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestSupport.h"

using namespace qv;

namespace {
int CountEntries(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        closedir(d);
    }
    return n;
}
}  // namespace

TEST(ScratchFile, PrivateNamelessReadWrite) {
    qvtest::TempDir tmp;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int err = -1;
    auto s = CreateScratchFile(err, tmp.Path());
    ASSERT_TRUE(s) << err;
    EXPECT_EQ(err, 0);
    EXPECT_EQ(CountEntries(tmp.Path()), 0);  // no name in the folder
    struct stat st;
    ASSERT_EQ(fstat(s->Handle(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto data = qvtest::MakeData(100000, 1);
    EXPECT_EQ(s->Write(data.data(), data.size()), data.size());
    // Writing left the position at the end, so reading back has to start from 0.
    s->Seek(0);
    std::vector<uint8_t> back(data.size());
    EXPECT_EQ(s->Read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, data);
}

TEST(ScratchFile, DefaultFolderAndMissingFolder) {
    int err = -1;
    auto s = CreateScratchFile(err);
    EXPECT_TRUE(s) << err;
    EXPECT_FALSE(CreateScratchFile(err, "/nonexistent-folder-for-scratch"));
    EXPECT_EQ(err, ENOENT);
}
