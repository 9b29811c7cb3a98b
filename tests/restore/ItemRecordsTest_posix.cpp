// Item records where POSIX behaviour matters: permissions, links, a full tmpfs.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

#include "ItemRecordsFixture.h"
#include "RestoreTestUtil.h"
#include "core/ResultCodes.h"
#include "core/TargetDir.h"

using namespace qv;
using namespace qvtest;

// A target that cannot be written names the system's reason, or the read-only file that was kept.
TEST_F(ItemRecords, CreateFailuresNameTheirReason) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    Put("ro.txt", Data(100, 4));
    Put("dir.txt", Data(100, 5));
    MakeZip(S("m.zip"), {{"ro.txt", "member"}});
    MakeDir(D("dir.txt"));

    struct TCase {
        std::string Source;
        bool ReadOnlyTarget;
        TItemCause Cause;
        int SystemError;
        TResultCode Operation;
    };
    const TCase cases[] = {
        {S("ro.txt"), true, TItemCause::icReadOnlyKept, errReadOnlyTarget, opCopy},
        {S("m.zip/ro.txt"), true, TItemCause::icReadOnlyKept, errReadOnlyTarget, opZip},
        {S("dir.txt"), false, TItemCause::icNone, EISDIR, opCopy},
    };
    Fe.Protected = false;
    for (const TCase& c : cases) {
        if (c.ReadOnlyTarget) {
            ::unlink(D("ro.txt").c_str());
            WriteText(D("ro.txt"), "mine");
            chmod(D("ro.txt").c_str(), 0444);
        }
        Fe.Files = {c.Source};
        Fe.Items.clear();
        ASSERT_TRUE(Job.Start()) << c.Source;
        ASSERT_EQ(Fe.Items.size(), 1u) << c.Source;
        const TItemRecord& r = Fe.Items[0];
        EXPECT_EQ(r.State, TItemState::isFailed) << c.Source;
        EXPECT_EQ(r.Cause, c.Cause) << c.Source;
        EXPECT_EQ(r.Code, sevError + rcCreateFailed + c.Operation) << c.Source;
        EXPECT_EQ(r.SystemError, c.SystemError) << c.Source;
        EXPECT_EQ(r.SystemText.empty(), c.SystemError == errReadOnlyTarget) << c.Source << " " << r.SystemText;
        if (c.ReadOnlyTarget) {
            EXPECT_EQ(ReadText(D("ro.txt")), "mine");
        }
    }
}

// A full medium while an ".enc" file is written is a write failure: no second password question.
TEST_F(ItemRecords, FullMediumWhileDecryptingIsAWriteFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a small tmpfs (root)";
    const std::string mnt = Tmp / "small";
    MakeDir(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "mount not allowed";
    struct TUnmount {
        std::string Path;
        ~TUnmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } unmount{mnt};
    WriteAll(Tmp / "x", MakeData(2 * 1024 * 1024, 6, false));
    MakeEnc(Tmp / "x", S("big.enc"), "pw");
    MakeGze(Tmp / "x", S("big2.gze"), "pw");
    Fe.Target = mnt;
    Fe.Files = {S("big.enc"), S("big2.gze")};
    Fe.Passwords = {{TPasswordResult::prOK, "pw"}};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Prompts.size(), 1u) << Fe.Dump();
    ASSERT_EQ(Fe.Items.size(), 2u);
    for (const TItemRecord& r : Fe.Items) {
        EXPECT_EQ(r.State, TItemState::isFailed) << r.Source;
        const TResultCode n = ErrorNumber(r.Code);
        EXPECT_TRUE(n == rcLowDiskSpace || n == rcWriteFailed) << r.Source << " " << r.Code;
        EXPECT_EQ(r.SystemError, ENOSPC) << r.Source;
    }
    EXPECT_EQ(Fe.Items[0].Code & 0xF000, opDecrypt);
    EXPECT_EQ(ListFiles(mnt), ".\n");
}

// Mode Directory: a folder that cannot be listed, a missing or linked source folder, an archive
// folder that is not there.
TEST_F(ItemRecords, FoldersThatCannotBeRestoredAreRecords) {
    Fe.Mode = TRestoreMode::rmDirectory;
    struct TCase {
        std::string Folder;
        TItemCause Cause;
    };
    MakeDir(Tmp / "real");
    ASSERT_EQ(symlink((Tmp / "real").c_str(), (Tmp / "ln").c_str()), 0);
    if (HaveTool("python3")) MakeZip(S("a.zip"), {{"sub/x.txt", "x"}});
    const TCase cases[] = {
        {Tmp / "missing", TItemCause::icNotFound},
        {Tmp / "ln", TItemCause::icFolderLink},
        {S("a.zip/nothere"), TItemCause::icNotInArchive},
    };
    for (const TCase& c : cases) {
        if (c.Folder.find(".zip") != std::string::npos && !HaveTool("python3")) continue;
        Fe.Folder = c.Folder;
        Fe.Items.clear();
        ASSERT_TRUE(Job.Start()) << c.Folder;
        ASSERT_EQ(Fe.Items.size(), 1u) << c.Folder << Fe.Dump();
        EXPECT_EQ(Fe.Items[0].State, TItemState::isFailed) << c.Folder;
        EXPECT_EQ(Fe.Items[0].Cause, c.Cause) << c.Folder;
        EXPECT_EQ(Fe.Items[0].Kind, TItemKind::ikFolder) << c.Folder;
        EXPECT_EQ(Fe.Items[0].Source, c.Folder);
        EXPECT_EQ(Fe.Infos, std::vector<std::string>{"0 files copied"});
        Fe.Infos.clear();
    }
}

// An unreadable subfolder (as a user without the right to read it) is a record with the system's
// reason, and the rest of the tree is restored.
TEST_F(ItemRecords, UnreadableFolderIsAFailureWithItsReason) {
    // The child starts afresh (a forked copy would lack the worker threads of this process).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fe.Mode = TRestoreMode::rmDirectory;
    Fe.Folder = Src;
    Put("ok.txt", Data(10, 1));
    Put("closed/secret.txt", Data(10, 2));
    ::chmod(S("closed").c_str(), 0);
    // Root reads every folder: the run goes on in a child that has given up root.
    const std::string tmp = Tmp.Path();
    qvtest::Run("chmod -R go+rwX " + Quote(tmp) + " && chmod 0 " + Quote(S("closed")));
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(20);
            if (!Job.Start()) std::_Exit(21);
            if (Fe.Items.size() != 2) std::_Exit(22);
            const TItemRecord* closed = ItemOf(S("closed"));
            if (closed == nullptr || closed->State != TItemState::isFailed ||
                closed->Cause != TItemCause::icFolderUnreadable || closed->SystemError != EACCES ||
                closed->SystemText.empty())
                std::_Exit(23);
            if (ItemOf(S("ok.txt")) == nullptr || ItemOf(S("ok.txt"))->State != TItemState::isRestored) std::_Exit(24);
            // The window's summary leaves it out, as it always did.
            if (Fe.Infos != std::vector<std::string>{"1 files copied"}) std::_Exit(25);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(S("closed").c_str(), 0755);
}
