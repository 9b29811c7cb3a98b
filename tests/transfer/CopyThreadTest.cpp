// The copy worker and the machinery all workers share: progress hand-off to the owner's thread,
// pause gate, Stop, and the pending target that appears only when complete.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "WorkerTestUtil.h"
#include "core/FileSystem.h"
#include "core/ResultCodes.h"
#include "transfer/CopyThread.h"

using namespace qv;
using namespace qvtest;

namespace {

// Src is the path of a source, To the target name given to the worker, and Out the path where the
// result is read back. Listing gives the names in the target folder, so comparing it with the
// expected names also catches a pending file left behind.
class CopyThreadTest : public WorkerFixture {};

constexpr uint32_t kBlock = 64 * 1024;

TEST_F(CopyThreadTest, CopiesWithTimesAndReportsEveryBlockInOrderOnTheOwnerThread) {
    // 327803 bytes: five full blocks and one of 123. With the opening report that makes the seven
    // reports expected below.
    const auto data = MakeData(5 * kBlock + 123, 1);
    WriteAll(Src("a.bin"), data);
    SetMTime(Src("a.bin"), 1577880000);
    chmod(Src("a.bin").c_str(), 0444);

    TCopyThread w(Src("a.bin"), To("a.bin"), kBlock);
    std::vector<TReport> reports;
    EXPECT_EQ(RunRecorded(w, reports), 0u);
    EXPECT_TRUE(w.Done());
    EXPECT_EQ(w.ErrorType(), opCopy);
    EXPECT_EQ(ReadAll(Out("a.bin")), data);
    EXPECT_EQ(MTimeOf(Out("a.bin")), 1577880000);
    struct stat st;
    ASSERT_EQ(stat(Out("a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only attribute carried over";

    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(reports[0].Action, acCopy);
    // The opening report announces the size as a negative number, here -327803; the later ones
    // count up the bytes done.
    EXPECT_EQ(reports[0].Count, -static_cast<int64_t>(data.size()));
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].Action, acCopy);
        // The counts are 65536, 131072 and so on to 327680, and the last is cut to the file's
        // size, 327803.
        EXPECT_EQ(reports[i].Count, std::min<int64_t>(i * kBlock, data.size()));
    }
    for (const auto& r : reports) EXPECT_EQ(r.Thread, std::this_thread::get_id());
    EXPECT_EQ(Listing(), std::set<std::string>{"a.bin"});
}

// The owner may run a small file's body itself: the same file and the same reports as on a
// worker thread, and a Stop given before it still counts.
TEST_F(CopyThreadTest, RunHereGivesWhatTheThreadGives) {
    // 196613 bytes give five reports: the opening one, three full blocks and the last 5 bytes.
    const auto data = MakeData(3 * kBlock + 5, 12);
    WriteAll(Src("a"), data);
    std::vector<TReport> threaded, here;
    {
        TCopyThread w(Src("a"), To("threaded"), kBlock);
        EXPECT_EQ(RunRecorded(w, threaded), 0u);
    }
    {
        TCopyThread w(Src("a"), To("here"), kBlock);
        w.SetOnProgress([&here](TFileAction a, int64_t c, bool) { here.push_back({a, c, std::this_thread::get_id()}); });
        EXPECT_EQ(w.RunHere(), 0u);
        EXPECT_TRUE(w.Done());
        EXPECT_EQ(w.WaitFor(), 0u);  // a no-op afterwards
    }
    EXPECT_EQ(ReadAll(Out("here")), data);
    EXPECT_EQ(MTimeOf(Out("here")), MTimeOf(Out("threaded")));
    ASSERT_EQ(here.size(), threaded.size());
    for (size_t i = 0; i < here.size(); ++i) {
        EXPECT_EQ(here[i].Action, threaded[i].Action);
        EXPECT_EQ(here[i].Count, threaded[i].Count);
    }
    // The stop comes before the body runs, so the result is the user break code and no file named
    // "stopped" appears.
    TCopyThread stopped(Src("a"), To("stopped"), kBlock);
    stopped.CancelThread();
    EXPECT_EQ(stopped.RunHere(), 0x1080u);
    EXPECT_EQ(Listing(), (std::set<std::string>{"here", "threaded"}));
}

TEST_F(CopyThreadTest, ZeroLengthSourceGivesTwoZeroReports) {
    WriteAll(Src("empty"), {});
    TCopyThread w(Src("empty"), To("empty"), kBlock);
    std::vector<TReport> reports;
    EXPECT_EQ(RunRecorded(w, reports), 0u);
    // The opening report is minus the size, which is 0 here, and a closing one follows although
    // there is no block to copy.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Count, 0);
    EXPECT_EQ(reports[1].Count, 0);
    EXPECT_TRUE(Exists(Out("empty")));
    EXPECT_TRUE(ReadAll(Out("empty")).empty());
}

// Without a handler nobody takes reports, and the copy still has to run to its end.
TEST_F(CopyThreadTest, WorksWithoutHandler) {
    const auto data = MakeData(3 * kBlock, 2);
    WriteAll(Src("a"), data);
    TCopyThread w(Src("a"), To("a"), kBlock);
    w.Start();
    EXPECT_EQ(w.WaitFor(), 0u);
    EXPECT_EQ(ReadAll(Out("a")), data);
}

// A missing source has a code of its own, 0x110E. A target that cannot be opened gives 0x1101,
// whether its name is empty, its folder is null or a subfolder is missing.
TEST_F(CopyThreadTest, OpeningFailures) {
    {
        TCopyThread w(Src("missing"), To("x"), kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x110Eu);
    }
    WriteAll(Src("a"), MakeData(10, 3));
    {
        TCopyThread w(Src("a"), To(""), kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x1101u);
    }
    {
        TCopyThread w(Src("a"), TTargetName{nullptr, "", "a"}, kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x1101u);
    }
    {
        // A folder below the target that does not exist.
        TCopyThread w(Src("a"), To("a", "no/such"), kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x1101u);
    }
    {
        // A name that would leave the target folder.
        TCopyThread w(Src("a"), To("a", ".."), kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x1123u);
    }
    // None of the failed attempts may leave anything in the target folder.
    EXPECT_TRUE(Listing().empty());
}

// The owner's look at the source is what the worker goes by: its times and attributes reach the
// target (a link put in the place of the file since is refused: CopyThreadTest_posix.cpp).
TEST_F(CopyThreadTest, SourceEntrySeenByTheOwner) {
    WriteAll(Src("a"), MakeData(5000, 5));
    SetMTime(Src("a"), 1000000000);
    TFindData seen;
    ASSERT_TRUE(GetEntryData(Src("a"), false, seen));
    {
        TCopyThread w(Src("a"), To("a"), kBlock);
        // The entry has to be set before the body runs, as the worker goes by it.
        w.SetSourceEntry(SourceEntryOf(seen));
        EXPECT_EQ(w.RunHere(), 0u);
        EXPECT_EQ(ReadAll(Out("a")), MakeData(5000, 5));
        EXPECT_EQ(MTimeOf(Out("a")), 1000000000);
    }
    EXPECT_EQ(Listing(), std::set<std::string>{"a"});
}

// The refusal gives the same code as a target that cannot be opened, and the old content stays.
// With overwrite set the same target is replaced.
TEST_F(CopyThreadTest, ReadOnlyTargetNeedsOverwrite) {
    WriteAll(Src("a"), MakeData(1000, 4));
    WriteText(Out("a"), "old");
    chmod(Out("a").c_str(), 0444);
    {
        TCopyThread w(Src("a"), To("a"), kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x1101u);
        EXPECT_EQ(ReadText(Out("a")), "old");
    }
    {
        TCopyThread w(Src("a"), To("a"), kBlock);
        w.SetOverwrite(true);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0u);
        EXPECT_EQ(ReadAll(Out("a")), MakeData(1000, 4));
    }
    EXPECT_EQ(Listing(), std::set<std::string>{"a"});
}

TEST_F(CopyThreadTest, FutureTimeIsClampedUnlessCheckTimeIsOff) {
    WriteAll(Src("a"), MakeData(10, 5));
    // Ten days ahead. The clamped time has to lie more than one day below that, a margin wide
    // enough that the running clock does not matter.
    const int64_t future = time(nullptr) + 10 * 86400;
    SetMTime(Src("a"), future);
    {
        TCopyThread w(Src("a"), To("clamped"), kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0u);
        EXPECT_LT(MTimeOf(Out("clamped")), future - 86400);
    }
    {
        TCopyThread w(Src("a"), To("kept"), kBlock);
        w.SetCheckTime(false);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0u);
        EXPECT_EQ(MTimeOf(Out("kept")), future);
    }
}

// Eight blocks give nine reports. The third, at 131072 bytes, asks for the pause, and the other
// six may come only after Continue.
TEST_F(CopyThreadTest, PauseHoldsTheCopyWhereItIsAndContinueFinishesIt) {
    const auto data = MakeData(8 * kBlock, 6);
    WriteAll(Src("a"), data);
    TCopyThread w(Src("a"), To("a"), kBlock);
    std::vector<TReport> reports;
    w.SetOnProgress([&](TFileAction a, int64_t c, bool) {
        reports.push_back({a, c, std::this_thread::get_id()});
        if (reports.size() == 3) w.Pause();  // after the second block
    });
    // Pause only asks. The owner goes on serving until the worker stands at the gate; looking at
    // the file or the reports earlier would race with it.
    w.Start();
    while (!w.HeldAtPause()) w.ServeFor(std::chrono::milliseconds(50));
    // Held: no report can come and the file is not there yet.
    EXPECT_FALSE(w.ServeFor(std::chrono::milliseconds(20)));
    EXPECT_FALSE(w.Done());
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_TRUE(w.Paused());
    EXPECT_FALSE(Exists(Out("a")));
    w.Continue();
    EXPECT_EQ(w.WaitFor(), 0u);
    EXPECT_EQ(reports.size(), 9u);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_EQ(reports[i].Count, static_cast<int64_t>(i * kBlock));
    EXPECT_EQ(ReadAll(Out("a")), data);
}

// The stop is given from inside the third report, and the count has to stay at 3: none of the six
// reports still due may follow. The new content was going to a pending target, so the user's file
// keeps its text and its time.
TEST_F(CopyThreadTest, StopEndsWithUserBreakAndLeavesTheExistingFileAsItWas) {
    const auto data = MakeData(8 * kBlock, 7);
    WriteAll(Src("a"), data);
    WriteText(Out("a"), "the user's file");
    SetMTime(Out("a"), 1500000000);
    TCopyThread w(Src("a"), To("a"), kBlock);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, int64_t, bool) {
        if (++reports == 3) w.CancelThread();
    });
    w.Start();
    EXPECT_EQ(w.WaitFor(), 0x1080u);
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(ReadText(Out("a")), "the user's file");
    EXPECT_EQ(MTimeOf(Out("a")), 1500000000);
    EXPECT_EQ(Listing(), std::set<std::string>{"a"});
}

TEST_F(CopyThreadTest, StopWhilePausedEndsTheWorker) {
    WriteAll(Src("a"), MakeData(4 * kBlock, 8));
    TCopyThread w(Src("a"), To("a"), kBlock);
    w.SetOnProgress([&](TFileAction, int64_t c, bool) {
        if (c == kBlock) w.Pause();
    });
    w.Start();
    while (!w.HeldAtPause()) w.ServeFor(std::chrono::milliseconds(50));
    // The stop has to release the worker from the gate; otherwise WaitFor would never return.
    w.CancelThread();
    EXPECT_EQ(w.WaitFor(), 0x1080u);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(CopyThreadTest, DestroyingARunningWorkerStopsIt) {
    WriteAll(Src("a"), MakeData(4 * kBlock, 9));
    {
        TCopyThread w(Src("a"), To("a"), kBlock);
        // The handler does nothing, but it has to be set so that the worker has a report to hand
        // over and waits for it. The destructor at the end of the block must wake it, end the
        // thread and remove the pending file.
        w.SetOnProgress([](TFileAction, int64_t, bool) {});
        w.Start();
        // The worker now waits for its first report to be served; nobody serves it.
    }
    EXPECT_TRUE(Listing().empty());
}

TEST_F(CopyThreadTest, SourceThatShrinksGivesReadFailure) {
    // A source that ends before its announced size: the copy sees a short read.
    WriteAll(Src("a"), MakeData(4 * kBlock, 10));
    TCopyThread w(Src("a"), To("a"), kBlock);
    w.SetOnProgress([&](TFileAction, int64_t c, bool) {
        // The worker waits while its report is served, so the cut falls between two blocks. The
        // file shrinks from 262144 to 65546 bytes, and the second block finds 10 bytes where 65536
        // were expected. The error code form keeps an exception out of the handler.
        std::error_code ec;
        if (c == kBlock) std::filesystem::resize_file(Src("a"), kBlock + 10, ec);
    });
    w.Start();
    EXPECT_EQ(w.WaitFor(), 0x1104u);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(CopyThreadTest, FullMediumGivesLowDiskSpace) {
    // The medium has to be too small for the 1 MiB source. Dir() is null if it could not be
    // mounted, and the test is then skipped.
    TSmallTmpfs medium(Tmp / "small");
    if (!medium.Dir()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    WriteAll(Src("a"), MakeData(1 << 20, 11));
    TCopyThread w(Src("a"), TTargetName{medium.Dir(), "", "a"}, kBlock);
    w.Start();
    EXPECT_EQ(w.WaitFor(), 0x1107u);
    // The part already written has to be removed, or a failed copy would keep the medium full.
    EXPECT_TRUE(medium.Empty());
}

}  // namespace
