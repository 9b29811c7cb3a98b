// Mode Directory where POSIX behaviour matters: links, named pipes, sockets and devices.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "DirectoryModeFixture.h"
#include "RestoreTestUtil.h"

using namespace qv;
using namespace qvtest;

// Runs a whole tree through mode Directory with each stored form in it: plain, ".enc", ".gz" and
// ".gze", some in the root and some in subfolders. Each packed file must land beside its
// neighbours without its last suffix, so "d1/d2/z.txt.gz" becomes "d1/d2/z.txt".
TEST_F(DirectoryMode, TreeWithAllFormsEmptyFoldersAndALink) {
    const auto a = Data(20000, 1), b = Data(3000, 2), c = Data(0, 3);
    Put("top.txt", a);
    Put("d1/one.bin", b);
    Put("d1/d2/empty.txt", c);
    Put("d1/.hidden", b);
    WriteAll(Tmp / "x", a);
    MakeEnc(Tmp / "x", S("d1/sec.txt.enc"), "pw");
    MakeGz(Tmp / "x", S("d1/d2/z.txt.gz"));
    MakeGze(Tmp / "x", S("ze.txt.gze"), "pw");
    MakeDir(S("emptydir/inner"));
    MakeDir(Tmp / "outside");
    WriteText(Tmp / "outside/o.txt", "outside");
    // The link points to a folder that holds a file, so entering it would show up as an eighth
    // copied file.
    ASSERT_EQ(symlink((Tmp / "outside").c_str(), S("link").c_str()), 0);
    // Two files need the password, but only one answer is queued. The fake cancels once its queue
    // is empty, so a second prompt would end the run early.
    Fe.Passwords = {{TPasswordResult::prOK, "pw"}};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Prompts.size(), 1u);
    EXPECT_EQ(ReadAll(D("top.txt")), a);
    EXPECT_EQ(ReadAll(D("d1/one.bin")), b);
    EXPECT_EQ(ReadAll(D("d1/d2/empty.txt")), c);
    EXPECT_EQ(ReadAll(D("d1/.hidden")), b);
    EXPECT_EQ(ReadAll(D("d1/sec.txt")), a);
    EXPECT_EQ(ReadAll(D("d1/d2/z.txt")), a);
    EXPECT_EQ(ReadAll(D("ze.txt")), a);
    EXPECT_TRUE(Exists(D("emptydir/inner")));
    EXPECT_FALSE(Exists(D("link")));
    // Seven is the four files put as they are plus the three packed ones. The empty folders are
    // created but not counted, and the link adds neither a file nor an error.
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"7 files copied"}) << Fe.Dump();
    // The target was empty: no question.
    EXPECT_TRUE(Fe.Questions.empty());
    // One record per file, each with the place it went to.
    std::vector<std::string> targets;
    for (const TItemRecord& r : Fe.Items) {
        EXPECT_EQ(r.State, TItemState::isRestored) << r.Source;
        // Cutting off the target folder leaves a path that still starts with a slash, such as
        // "/d1/sec.txt".
        targets.push_back(r.Target.substr(Dst.size()));
    }
    // Sorting makes the comparison independent of the order in which the folders are listed.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/d1/.hidden", "/d1/d2/empty.txt", "/d1/d2/z.txt", "/d1/one.bin",
                                                 "/d1/sec.txt", "/top.txt", "/ze.txt"}));
}

TEST_F(DirectoryMode, SelectedFolderThatIsALinkIsPassedOver) {
    MakeDir(Tmp / "real");
    WriteText(Tmp / "real/a.txt", "a");
    ASSERT_EQ(symlink((Tmp / "real").c_str(), (Tmp / "ln").c_str()), 0);
    // The link is the selected folder itself here, not an entry met during the walk. The run still
    // ends normally, with a plain summary of zero files.
    Fe.Folder = Tmp / "ln";
    ASSERT_TRUE(Job.Start());
    EXPECT_FALSE(Exists(D("a.txt")));
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"0 files copied"});
}

TEST_F(DirectoryMode, PipesSocketsAndDevicesAreReportedNotWaitedFor) {
    Put("a.txt", Data(10, 1));
    // Each would give data to a reader that opened it as a file (or wait for ever for a writer).
    TFifoWriter pipe(S("pipe"), "fed through a pipe");
    // The content is no gzip header, and the suffix sends this pipe down the unpacking path, so
    // its failure is worded differently from that of the plain pipe.
    TFifoWriter gzipPipe(S("pipe.gz"), "not a header");
    // A link to a device: following it as a file would give zero bytes without end.
    ASSERT_EQ(symlink("/dev/zero", S("zeros").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = S("sock");
    // Strictly less, so that one byte remains for the terminating zero. The copy below adds none
    // itself; it comes from the zeroed structure.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    sockPath.copy(addr.sun_path, sockPath.size());
    // Binding creates the socket's entry in the source folder, which is what the run then meets.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_TRUE(Job.Start());
    close(sock);
    EXPECT_EQ(ReadAll(D("a.txt")), Data(10, 1));
    for (const char* name : {"pipe", "pipe.gz", "pipe.", "zeros", "sock"}) EXPECT_FALSE(Exists(D(name))) << name;
    ASSERT_TRUE(Fe.SummaryShown) << Fe.Dump();
    // The four errors are "pipe", "pipe.gz", "zeros" and "sock"; "a.txt" is the one copy, so the
    // failures don't end the run.
    EXPECT_EQ(Fe.SummaryInfo, "1 files copied - 4 errors");
    // Looks for a whole line anywhere in the details, because the order of the failures follows
    // the folder listing.
    auto has = [&](const std::string& line) {
        return std::find(Fe.SummaryDetails.begin(), Fe.SummaryDetails.end(), line) != Fe.SummaryDetails.end();
    };
    for (const char* name : {"pipe", "zeros", "sock"}) EXPECT_TRUE(has("Error restoring file: " + S(name))) << name;
    EXPECT_TRUE(has("   Error: Could not open file (Copy)")) << Fe.Dump();
    EXPECT_TRUE(has("Error reading gz-header: " + S("pipe.gz"))) << Fe.Dump();
}

TEST_F(DirectoryMode, TargetInsideSourceIsRefusedBeforeAnythingIsWritten) {
    Put("a.txt", Data(10, 1));
    // Neither "restore" nor "here" exists yet, so the check has to work on a path that is not on
    // disk.
    Fe.Target = S("restore/here");
    // Start returns true even for a refused run; the refusal is seen in the error and in LastRun.
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Errors.size(), 1u);
    EXPECT_NE(Fe.Errors[0].first.find("inside the folder"), std::string::npos);
    EXPECT_FALSE(Exists(S("restore")));
    // A missing target normally leads to the question whether to create it. No question here means
    // that the refusal comes first.
    EXPECT_TRUE(Fe.Questions.empty());
    EXPECT_TRUE(Job.LastRun().Refused);
    // Through a link to the source as well.
    ASSERT_EQ(symlink(Src.c_str(), (Tmp / "alias").c_str()), 0);
    // The alias has a different text but leads to the source itself, so comparing the two paths as
    // strings would not notice it.
    Fe.Target = Tmp / "alias";
    Fe.Errors.clear();
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Errors.size(), 1u);
}

TEST_F(DirectoryMode, NamesFoundOnDiskAreKeptAsTheyAre) {
    // Each is an ordinary name on this system; only names from inside archives are judged.
    const std::vector<std::string> names = {"back\\slash.txt", "tab\tname.txt", "co:lon.txt", "dir\\x/in\x01side.txt"};
    // The sizes run from 10 to 13 bytes, so content that ended up under another of these names
    // would be noticed.
    for (size_t i = 0; i < names.size(); ++i) Put(names[i], Data(10 + i, 1));
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"4 files copied"}) << Fe.Dump();
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadAll(D(names[i])), Data(10 + i, 1)) << names[i];
}
