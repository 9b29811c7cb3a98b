// Mode Directory: folder trees with every stored form, archives and folders inside archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DirectoryModeFixture.h"
#include "RestoreTestUtil.h"

using namespace qv;
using namespace qvtest;

// Two runs over an empty source: the first is declined and must end without any message, the
// second goes ahead and reports zero files.
TEST_F(DirectoryMode, EmptySourceAndNonEmptyTarget) {
    WriteText(D("old.txt"), "x");
    // One answer for the first run. The second finds none queued, which the frontend of the tests
    // takes as Yes.
    Fe.Answers = {false};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Questions, std::vector<std::string>{"Destination directory not empty - start restore anyway?"});
    EXPECT_TRUE(Fe.Infos.empty());
    EXPECT_TRUE(Job.LastRun().Declined);
    ASSERT_TRUE(Job.Start());  // Yes
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"0 files copied"});
}

// Three bytes are too few for a gzip header and do not begin like one. This error has a single
// line with its own wording, unlike other failures, which add a line with the reason, and the run
// goes on to ok.txt.
TEST_F(DirectoryMode, DamagedGzHeaderIsOneErrorLine) {
    Put("bad.gz", std::vector<uint8_t>{1, 2, 3});
    Put("ok.txt", Data(10, 1));
    ASSERT_TRUE(Job.Start());
    ASSERT_TRUE(Fe.SummaryShown);
    EXPECT_EQ(Fe.SummaryInfo, "1 files copied - 1 errors");
    EXPECT_EQ(Fe.SummaryDetails, std::vector<std::string>{"Error reading gz-header: " + S("bad.gz")});
}

TEST_F(DirectoryMode, DotComponentsOfMemberNamesAreDropped) {
    if (!HavePeer("bsdtar")) GTEST_SKIP() << "bsdtar missing";
    MakeDir(Tmp / "z/sub");
    WriteText(Tmp / "z/sub/a.txt", "a");
    WriteText(Tmp / "z/top.txt", "t");
    // bsdtar stores "./", "./sub/", "./sub/a.txt" and "./top.txt".
    ASSERT_TRUE(PeerMake(Tmp.Path(), "cd z && bsdtar --format zip -cf ../arch.zip .", "arch.zip", S("arch.zip")));
    Fe.Folder = S("arch.zip");
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadText(D("sub/a.txt")), "a");
    EXPECT_EQ(ReadText(D("top.txt")), "t");
    // Four members but two files: entries for folders are not counted.
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"2 files copied"}) << Fe.Dump();
    // A member named by its path without the dot, in mode Files.
    ClearDir(Dst);
    Fe.Mode = TRestoreMode::rmFiles;
    // The name as a user would write it, though the archive stores "./sub/a.txt". The folder "sub"
    // is kept in the target in this mode too.
    Fe.Files = {S("arch.zip/sub/a.txt")};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadText(D("sub/a.txt")), "a");
    EXPECT_EQ(Fe.Infos.back(), "1 files copied") << Fe.Dump();
}

TEST_F(DirectoryMode, MembersKeepTheirOwnNamesAndNeverReplaceEachOther) {
    if (!HavePeer("zip")) GTEST_SKIP() << "zip missing";
    // zip on Linux: UTF-8 names without the flag. Read through the OEM table they were one name.
    const std::vector<std::string> names = {"Gr\xC3\xBC\xC3\x9F" "e.txt", "Gr\xC3\xB6\xC3\x9F" "e.txt",
                                            "Gr\xC3\xBC\xC3\xB6" "e.txt"};
    MakeDir(Tmp / "z");
    // Each file contains its own name, so the comparison after the run shows not only that three
    // files exist but that none got the content of another.
    for (const auto& n : names) WriteText(Tmp / ("z/" + n), n);
    ASSERT_TRUE(PeerMake(Tmp / "z", "LC_ALL=C.UTF-8 zip -q unix.zip Gr*e.txt", "unix.zip", S("unix.zip")));
    // Two members of one name: the second may not replace the first.
    ASSERT_TRUE(PeerMake(Tmp / "z",
                         "python3 -W ignore -c " +
                             Quote("import zipfile,sys\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                   "z.writestr('same.txt', 'first'); z.writestr('same.txt', 'second'); z.close()") +
                             " twice.zip",
                         "twice.zip", S("twice.zip")));
    Fe.Folder = S("unix.zip");
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"3 files copied"}) << Fe.Dump();
    for (const auto& n : names) EXPECT_EQ(ReadText(D(n)), n);

    Fe.Folder = S("twice.zip");
    ASSERT_TRUE(Job.Start());
    // The member stored first wins, and the second is reported as an error instead of being
    // renamed or dropped silently.
    EXPECT_EQ(ReadText(D("same.txt")), "first");
    ASSERT_TRUE(Fe.SummaryShown) << Fe.Dump();
    EXPECT_EQ(Fe.SummaryInfo, "1 files copied - 1 errors");
    EXPECT_EQ(Fe.SummaryDetails, (std::vector<std::string>{"Error restoring file: " + S("twice.zip") + ":same.txt",
                                                           "   Error: Could not extract file (Zip)"}));
    // The line shown to the user speaks of extraction in general; the recorded item carries the
    // precise cause and the member's name.
    const auto failed = Fe.ItemsIn(TItemState::isFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].Cause, TItemCause::icSameTarget);
    EXPECT_EQ(failed[0].Member, "same.txt");
}

// The folder "a" has a file before the encrypted one, a subfolder below and a neighbour "c", so
// the cancel has to pass through every level of the walk.
TEST_F(DirectoryMode, CancelInASubfolderEndsTheWholeRun) {
    WriteAll(Tmp / "x", Data(100, 1));
    Put("a/1.txt", Data(10, 1));
    MakeEnc(Tmp / "x", S("a/2.enc"), "pw");
    Put("a/b/3.txt", Data(10, 1));
    Put("c/4.txt", Data(10, 1));
    ASSERT_TRUE(Job.Start());  // no answer queued: Cancel
    EXPECT_EQ(Fe.Prompts.size(), 1u);
    // Nothing after the cancelled file was looked at, whatever order the folders are listed in.
    ASSERT_FALSE(Fe.Shown.empty());
    EXPECT_EQ(Fe.Shown.back(), S("a/2.enc"));
    // Expected in any listing order, which requires that the files of a folder are handled before
    // its subfolders.
    EXPECT_FALSE(Exists(D("a/b/3.txt")));
    EXPECT_FALSE(Exists(D("a/2")));
    // Whether "c" comes before "a" is up to the file system. So the test asks for agreement: the
    // file exists exactly if the run had shown it before the cancel.
    EXPECT_EQ(Exists(D("c/4.txt")), std::find(Fe.Shown.begin(), Fe.Shown.end(), S("c/4.txt")) != Fe.Shown.end());
    EXPECT_TRUE(Job.LastRun().Cancelled);
    EXPECT_EQ(Fe.Infos.size(), 1u);  // the summary follows
}

// Keys are derived ahead across changes of folder (into subfolders, back up, into an empty one),
// and a first wrong password leaves nothing behind that a later file could take.
TEST_F(DirectoryMode, EncryptedFilesInManyFoldersComeOutRightAfterAWrongPassword) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    uint32_t seed = 10;
    // Adds files with numbered names to one folder and remembers what each must contain after the
    // restore. The numbers start again in each folder, so the same names occur in several of them.
    auto add = [&](const std::string& folder, int count, const char* ext) {
        for (int i = 0; i < count; ++i) {
            const std::string name = folder + "/f" + std::to_string(i) + ".bin";
            // The seed grows with each file, so sizes and contents differ: 470 bytes for seed 10,
            // 507 for 11. A file decrypted with the key of another, or written under another's
            // name, would be noticed.
            const auto data = Data(100 + 37 * seed, seed);
            ++seed;
            WriteAll(Tmp / "x", data);
            MakeDir(S(folder));
            if (std::string(ext) == ".enc") MakeEnc(Tmp / "x", S(name + ext), "pw");
            else MakeGze(Tmp / "x", S(name + ext), "pw");
            // Noted without the extension, since the restore drops it: a/f0.bin.enc comes out as
            // a/f0.bin.
            files.emplace_back(name, data);
        }
    };
    add("a", 40, ".enc");  // more than the look-ahead's window
    add("a/b", 3, ".gze");
    MakeDir(S("a/b/c"));
    add("a/d", 1, ".enc");
    add("e", 5, ".gze");
    add("e/f", 2, ".enc");
    // The first file asks twice, and the password that worked has to serve the other 50 without a
    // further prompt.
    Fe.Passwords = {{TPasswordResult::prOK, "wrong"}, {TPasswordResult::prOK, "pw"}};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Prompts.size(), 2u);
    for (const auto& [name, data] : files) EXPECT_EQ(ReadAll(D(name)), data) << name;
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{std::to_string(files.size()) + " files copied"}) << Fe.Dump();
}

TEST_F(DirectoryMode, WholeArchiveAndPrefixFolder) {
    if (!HavePeer("zip")) GTEST_SKIP() << "zip missing";
    MakeDir(Tmp / "z/sub/deep");
    MakeDir(Tmp / "z/subway");
    MakeDir(Tmp / "z/emptyfolder");
    WriteText(Tmp / "z/sub/x.txt", "x");
    WriteText(Tmp / "z/sub/deep/d.txt", "d");
    WriteText(Tmp / "z/subway/y.txt", "y");
    WriteText(Tmp / "z/other.txt", "o");
    ASSERT_TRUE(PeerMake(Tmp.Path(), "cd z && zip -qr ../arch.zip .", "arch.zip", S("arch.zip")));
    Fe.Folder = S("arch.zip");
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadText(D("sub/x.txt")), "x");
    EXPECT_EQ(ReadText(D("sub/deep/d.txt")), "d");
    EXPECT_EQ(ReadText(D("subway/y.txt")), "y");
    EXPECT_EQ(ReadText(D("other.txt")), "o");
    // The archive has an entry for this folder though no file lies in it. The folder is created
    // but not counted among the four files.
    EXPECT_TRUE(Exists(D("emptyfolder")));
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"4 files copied"}) << Fe.Dump();

    ClearDir(Dst);
    // Written in capitals on purpose: the case of the folder name does not matter.
    Fe.Folder = S("arch.zip/SUB");
    ASSERT_TRUE(Job.Start());
    // Members keep their full path in the archive; the chosen folder "sub" is not cut off in the
    // target.
    EXPECT_EQ(ReadText(D("sub/x.txt")), "x");
    EXPECT_EQ(ReadText(D("subway/y.txt")), "y");  // prefix comparison: "sub" takes "subway"
    EXPECT_FALSE(Exists(D("other.txt")));
    // sub/x.txt, sub/deep/d.txt and subway/y.txt.
    EXPECT_EQ(Fe.Infos.back(), "3 files copied");
}

// A member whose path climbs out of the target or starts at the root is refused by itself; the
// rest of the archive is still restored.
TEST_F(DirectoryMode, UnsafeMemberNamesAreErrorsNothingLeavesTheTarget) {
    const std::string py =
        "import zipfile\n"
        "z = zipfile.ZipFile('evil.zip', 'w')\n"
        "z.writestr('../escape.txt', 'bad')\n"
        "z.writestr('/abs.txt', 'bad')\n"
        "z.writestr('ok/fine.txt', 'good')\n"
        "z.close()\n";
    MakeDir(Tmp / "z");
    WriteText(Tmp / "z/mk.py", py);
    ASSERT_TRUE(PeerMake(Tmp / "z", "python3 mk.py", "evil.zip", S("evil.zip")));
    Fe.Folder = S("evil.zip");
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadText(D("ok/fine.txt")), "good");
    EXPECT_FALSE(Exists(Tmp / "escape.txt"));
    EXPECT_FALSE(Exists("/abs.txt"));
    ASSERT_TRUE(Fe.SummaryShown);
    EXPECT_EQ(Fe.SummaryInfo, "1 files copied - 2 errors");
    // Two lines for each of the two refused members, in the order of the archive, so the first
    // pair belongs to ../escape.txt.
    ASSERT_EQ(Fe.SummaryDetails.size(), 4u);
    EXPECT_EQ(Fe.SummaryDetails[0], "Error restoring file: " + S("evil.zip") + ":" + NativeName("../escape.txt"));
    EXPECT_NE(Fe.SummaryDetails[1].find("Unsafe file name"), std::string::npos) << Fe.SummaryDetails[1];
}

TEST_F(DirectoryMode, ArchiveThatCannotBeReadIsAnErrorAndTheSummaryFollows) {
    // A thousand bytes of test data under the name of an archive, so opening it fails before there
    // is any member to report.
    Put("broken.zip", Data(1000, 5));
    Fe.Folder = S("broken.zip");
    ASSERT_TRUE(Job.Start());
    ASSERT_TRUE(Fe.SummaryShown);
    EXPECT_EQ(Fe.SummaryInfo, "0 files copied - 1 errors");
    EXPECT_EQ(Fe.SummaryDetails[0], "Error restoring file: " + S("broken.zip"));
    EXPECT_FALSE(Job.InRun());
    // Switched on once and off once: the failure must not leave the frontend in the state of a
    // running job.
    EXPECT_EQ(Fe.StatusChanges, (std::vector<bool>{true, false}));
}

// The source is a real folder, and its name alone must not make the run open it as an archive. Its
// content goes directly into the target, without a folder "photos.zip".
TEST_F(DirectoryMode, FolderNamedLikeAnArchive) {
    Put("photos.zip/a.jpg", Data(100, 1));
    Fe.Folder = S("photos.zip");
    ASSERT_TRUE(Job.Start());
    EXPECT_TRUE(Exists(D("a.jpg")));
}
