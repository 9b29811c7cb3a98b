/*
 * Checks that permissions pass from one file to another: by path, onto a pending file, and to or
 * from a path longer than the kernel takes. The setfacl and getfacl tools give an independent
 * view, so tests that rely on them are skipped when a needed tool is absent or the ACL cannot be
 * set. A pending file is created, given its list or attributes, and then put in place by Commit.
 */
#include "core/FileAcl.h"
#include "core/FileAttr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/DeepPath.h"
#include "core/FileStream.h"
#include "core/TargetDir.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

namespace {

// The access ACL as getfacl prints it, without the header lines.
std::string Acl(const std::string& path) {
    // getfacl gets the bare name after a cd into the folder, so the path must contain a '/'.
    std::string out;
    qvtest::Run("cd " + qvtest::Quote(path.substr(0, path.rfind('/'))) + " && getfacl --omit-header --absolute-names " +
                    qvtest::Quote(path.substr(path.rfind('/') + 1)),
                &out);
    return out;
}

bool SetAcl(const std::string& path, const std::string& spec) {
    return qvtest::Run("setfacl -m " + qvtest::Quote(spec) + " " + qvtest::Quote(path) + " 2>/dev/null") == 0;
}

}  // namespace

TEST(FileAcl, CopiesAccessAclAndMode) {
    if (!qvtest::HaveTool("setfacl") || !qvtest::HaveTool("getfacl")) GTEST_SKIP() << "no acl tools";
    TempDir tmp;
    const std::string src = tmp / "src", dst = tmp / "dst";
    qvtest::WriteText(src, "s");
    qvtest::WriteText(dst, "d");
    ASSERT_EQ(chmod(src.c_str(), 0640), 0);
    ASSERT_EQ(chmod(dst.c_str(), 0600), 0);
    if (!SetAcl(src, "u:nobody:r--")) GTEST_SKIP() << "file system without ACLs";
    EXPECT_EQ(CopyFileAcl(src, dst), 0);
    // Guards the comparison below, which two empty outputs would pass as well.
    EXPECT_NE(Acl(src).find("user:nobody:r--"), std::string::npos);
    EXPECT_EQ(Acl(dst), Acl(src));

    // Plain permission bits travel too.
    const std::string plain = tmp / "plain";
    qvtest::WriteText(plain, "p");
    ASSERT_EQ(chmod(plain.c_str(), 0604), 0);
    // The target still has the named entry from the first copy, so this copy does not start from a
    // plain file.
    EXPECT_EQ(CopyFileAcl(plain, dst), 0);
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST(FileAcl, Failures) {
    TempDir tmp;
    qvtest::WriteText(tmp / "f", "x");
    EXPECT_EQ(CopyFileAcl(tmp / "missing", tmp / "f"), ENOENT);
    EXPECT_EQ(CopyFileAcl(tmp / "f", tmp / "missing"), ENOENT);
    EXPECT_NE(CopyFileAclToFd(tmp / "f", -1), 0);
}

TEST(FileAcl, DeepPathsAndPendingFile) {
    if (!qvtest::HaveTool("setfacl")) GTEST_SKIP() << "no acl tools";
    TempDir tmp;
    const std::string src = tmp / "src";
    qvtest::WriteText(src, "s");
    ASSERT_EQ(chmod(src.c_str(), 0640), 0);
    if (!SetAcl(src, "u:nobody:rw-")) GTEST_SKIP() << "file system without ACLs";
    // 5000 bytes is past Linux's PATH_MAX of 4096, so a plain system call with the whole path
    // would fail.
    const std::string deepDir = qvtest::MakeDeepFolders(tmp.Path(), 5000);
    int err = 0;
    ASSERT_TRUE(TFileStream::Create(deepDir + "/t", err));
    EXPECT_EQ(CopyFileAcl(src, deepDir + "/t"), 0);
    // The missing target is the failure here; the copy does not create it, so the next line does.
    EXPECT_EQ(CopyFileAcl(deepDir + "/t", tmp / "back"), ENOENT);
    qvtest::WriteText(tmp / "back", "");
    EXPECT_EQ(CopyFileAcl(deepDir + "/t", tmp / "back"), 0);
    EXPECT_EQ(Acl(tmp / "back"), Acl(src));

    // A pending file takes the ACL on its open descriptor and keeps it through Commit.
    auto dir = TTargetDir::Open(tmp.Path(), err);
    ASSERT_TRUE(dir);
    auto p = dir->CreatePending("restored", err);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CopyAclFrom(src), 0);
    EXPECT_EQ(p->Commit(), 0);
    EXPECT_EQ(Acl(tmp / "restored"), Acl(src));

    // With read-only the write bits go, the named entry stays.
    auto ro = dir->CreatePending("readonly", err);
    ASSERT_TRUE(ro);
    EXPECT_EQ(ro->CopyAclFrom(src), 0);
    ro->SetAttr(faReadOnly);
    EXPECT_EQ(ro->Commit(), 0);
    struct stat st;
    ASSERT_EQ(stat((tmp / "readonly").c_str(), &st), 0);
    // With an ACL the group bits of st_mode show the mask. Clearing write there limits the named
    // entry but leaves its own text at rw-.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_NE(Acl(tmp / "readonly").find("user:nobody:rw-"), std::string::npos);
}

// A folder's default ACL (applied by the kernel instead of the umask) does not change the mode a
// committed file gets there: the same as in a folder without one.
TEST(FileAcl, FolderDefaultAclLeavesTheCommittedMode) {
    if (!qvtest::HaveTool("setfacl")) GTEST_SKIP() << "no acl tools";
    TempDir tmp;
    const std::string folder = tmp / "d";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The default entry gives others nothing, so a file created with 0666 would start as 0640
    // rather than 0644.
    if (!SetAcl(folder, "d:o::---")) GTEST_SKIP() << "file system without ACLs";
    // Fixes the expected modes: 0666 less 022 is 0644, and read-only takes the write bits away,
    // giving 0444. The umask belongs to the whole process, so the old one is put back at the end.
    const mode_t old = umask(022);
    int err = 0;
    auto dir = TTargetDir::Open(folder, err);
    ASSERT_TRUE(dir) << err;
    const struct {
        const char* Name;
        int Attr;
        mode_t Mode;
    } cases[] = {{"plain", faArchive, 0644}, {"readonly", faArchive | faReadOnly, 0444}};
    for (const auto& c : cases) {
        auto p = dir->CreatePending(c.Name, err);
        ASSERT_TRUE(p) << err;
        p->SetAttr(c.Attr);
        EXPECT_EQ(p->Commit(), 0);
        struct stat st;
        ASSERT_EQ(stat((folder + "/" + c.Name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.Mode) << c.Name;
    }
    umask(old);
}
