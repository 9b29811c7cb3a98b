// Stop, Pause and Continue pressed at chosen moments through the scripted frontend.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "RestoreTestUtil.h"

using namespace qv;
using namespace qvtest;

namespace {

// Runs real restores in a temporary folder and presses Stop, Pause or Continue from callbacks of
// the fake frontend. Start() returns only when the run is over, so the callbacks are the test's
// way into a running job, and the checks after Start() see the final state. OnProgress and OnFile
// fire on reports, OnPump while the job waits for its worker or is paused. The handlers count in
// locals captured by reference, so that a press happens once. The 6 MiB file gives a restore
// enough blocks to be interrupted midway.
struct RunControl : ::testing::Test, TJobFixture {
    std::vector<uint8_t> Big = MakeData(6 * 1024 * 1024, 21, false);
    RunControl() {
        Fe.Mode = TRestoreMode::rmFiles;
        Put("big.bin", Big);
        Fe.Files = {S("big.bin")};
    }
};

}  // namespace

TEST_F(RunControl, StopWhileCopyingLeavesNothingAndReportsNothing) {
    WriteText(D("big.bin"), "users own file");
    // Announcing the total shows 0, so a value above 0 means that copying has made progress before
    // Stop is pressed.
    Fe.OnProgress = [&](int p) {
        if (p > 0 && Job.Restoring()) Job.Stop();
    };
    ASSERT_TRUE(Job.Start());
    // A stopped run still makes Start() return true; the stop shows only in LastRun().
    EXPECT_TRUE(Job.LastRun().Stopped);
    EXPECT_EQ(ReadText(D("big.bin")), "users own file");  // the existing file stays as it was
    EXPECT_TRUE(Fe.Errors.empty());
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"0 files copied"});
    EXPECT_FALSE(Job.InRun());
    EXPECT_FALSE(Job.Paused());
}

TEST_F(RunControl, PauseHoldsTheWorkerUntilContinue) {
    bool paused = false;
    size_t reportsAtPause = 0;
    int pumpsWhilePaused = 0;
    Fe.OnProgress = [&](int p) {
        // The flag limits the test to one pause. A second one would find the pump counter already
        // past 5, nothing would press Continue and Start() would never return.
        if (p > 0 && !paused) {
            paused = true;
            Job.Pause();
            reportsAtPause = Fe.ProgressValues.size();
        }
    };
    Fe.OnPump = [&] {
        // The counter moves only on pumps during the pause, and the equality is met once. Waiting
        // for five pumps gives a worker that was not really held time to send a report.
        if (Job.Paused() && ++pumpsWhilePaused == 5) {
            // Held: no report came while paused.
            EXPECT_EQ(Fe.ProgressValues.size(), reportsAtPause);
            Job.Continue();
        }
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(pumpsWhilePaused, 5);
    EXPECT_EQ(ReadAll(D("big.bin")), Big);
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"1 files copied"});
}

TEST_F(RunControl, PauseThenStopEndsTheRun) {
    int pumps = 0;
    Fe.OnProgress = [&](int p) {
        // The test on pumps stops a late report from pausing the job again after Stop.
        if (p > 0 && !Job.Paused() && pumps == 0) Job.Pause();
    };
    Fe.OnPump = [&] {
        // Stop has to release a worker that is held by the pause, otherwise the wait inside
        // Start() would not end.
        if (Job.Paused() && ++pumps == 3) Job.Stop();
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_TRUE(Job.LastRun().Stopped);
    EXPECT_FALSE(Exists(D("big.bin")));
    EXPECT_FALSE(Job.Paused());
    EXPECT_FALSE(Job.Restoring());
}

TEST_F(RunControl, StopDuringDecryptionAndDuringAMemberExtraction) {
    WriteAll(Tmp / "plain", Big);
    MakeEnc(Tmp / "plain", S("big.enc"), "pw");
    Fe.Files = {S("big.enc"), S("big.bin")};
    Fe.Passwords = {{TPasswordResult::prOK, "pw"}};
    // A ".enc" restore announces no total: stop at its first report.
    Fe.OnProgress = [&](int) {
        if (Job.Restoring()) Job.Stop();
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_FALSE(Exists(D("big")));
    // The second file of the list is missing too: one Stop ends the whole run, not just the
    // current item.
    EXPECT_FALSE(Exists(D("big.bin")));
    EXPECT_TRUE(Job.LastRun().Stopped);

    // A plain return keeps the part above as a passed test, where a skip would mark the whole test
    // as skipped.
    if (!HavePeer("zip")) return;
    // zip works in a folder of its own: the backups beside the file hold random salts.
    MakeDir(Tmp / "z");
    WriteAll(Tmp / "z/big.bin", Big);
    // With -0 zip stores the member uncompressed, so the extraction has the full 6 MiB to move.
    ASSERT_TRUE(PeerMake(Tmp / "z", "zip -q0 big.zip big.bin", "big.zip", S("big.zip")));
    Fe.Files = {S("big.zip/big.bin")};
    Fe.OnProgress = nullptr;
    // Without OnProgress the stop comes from the pumps alone, which run while the member's worker
    // is busy.
    Fe.OnPump = [&] {
        if (Job.Restoring()) Job.Stop();
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_TRUE(Job.LastRun().Stopped);
    EXPECT_FALSE(Exists(D("big.bin")));
}

// A frontend without a display for an item's progress gets no block reports from large items (zip
// members included), and Pause, Continue and Stop still reach the worker through the pumps of the
// wait.
TEST_F(RunControl, WithoutAnItemDisplayLargeItemsStillPauseContinueAndStop) {
    WriteAll(Tmp / "plain", Big);
    MakeEnc(Tmp / "plain", S("big.enc"), "pw");
    Fe.ItemDisplay = false;
    struct TCase {
        std::string Source, Target;
    };
    std::vector<TCase> cases = {{S("big.bin"), D("big.bin")}, {S("big.enc"), D("big")}};
    if (HavePeer("zip")) {
        // A member's worker hands over no block either.
        MakeDir(Tmp / "z");
        WriteAll(Tmp / "z/big.bin", Big);
        ASSERT_TRUE(PeerMake(Tmp / "z", "zip -q0 big.zip big.bin", "big.zip", S("big.zip")));
        cases.push_back({S("big.zip/big.bin"), D("big.bin")});
    }
    for (const auto& c : cases) {
        // The continued run comes first and leaves its target behind, and big.bin is the target of
        // two cases. The old file has to go before each run, or the check inside the pause would
        // find it.
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(c.Source + (stop ? " stopped" : " continued"));
            ::unlink(c.Target.c_str());
            Fe.Files = {c.Source};
            Fe.Passwords = {{TPasswordResult::prOK, "pw"}};
            // The fake frontend collects its records over several runs; they are emptied so that
            // the checks below see this run only.
            Fe.Bytes.clear();
            Fe.ProgressValues.clear();
            Fe.Infos.clear();
            // Paused before the item starts: its worker is held at its first block.
            Fe.OnFile = [&](const std::string&) { Job.Pause(); };
            int pumps = 0;
            Fe.OnPump = [&] {
                // Paused pumps 1 and 2 do nothing, the third presses the button, and a later one
                // would be ignored.
                if (!Job.Paused() || ++pumps != 3) return;
                EXPECT_FALSE(Exists(c.Target));
                if (stop) Job.Stop();
                else Job.Continue();
            };
            ASSERT_TRUE(Job.Start());
            EXPECT_EQ(pumps, 3);
            EXPECT_TRUE(Fe.Bytes.empty());
            // Only the two ends of the scale may appear; a value such as 50 would mean that a
            // block report got through.
            for (const int p : Fe.ProgressValues) EXPECT_TRUE(p == 0 || p == 100) << p;
            EXPECT_EQ(Job.LastRun().Stopped, stop);
            if (stop) EXPECT_FALSE(Exists(c.Target));
            else EXPECT_EQ(ReadAll(c.Target), Big);
        }
    }
}

TEST_F(RunControl, PauseBetweenFilesOfAFolderWaitsForContinue) {
    Fe.Mode = TRestoreMode::rmDirectory;
    Fe.Folder = Tmp / "tree";
    MakeDir(Tmp / "tree");
    for (int i = 0; i < 3; ++i) WriteText(Tmp / ("tree/f" + std::to_string(i)), "x");
    int pumps = 0;
    bool once = false;
    // Pausing at the first name only is needed for the run to end: Continue is pressed at the
    // second paused pump and not again.
    Fe.OnFile = [&](const std::string&) {
        if (!once) {
            once = true;
            Job.Pause();
        }
    };
    Fe.OnPump = [&] {
        if (Job.Paused() && ++pumps == 2) Job.Continue();
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_GE(pumps, 2);
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"3 files copied"});
}

TEST_F(RunControl, NoSecondStartWhileARunIsGoing) {
    bool refused = false;
    Fe.OnProgress = [&](int) {
        // This call comes from inside the running Start(). It has to return false at once, as
        // waiting for the first run to end would block that run itself.
        if (!refused) refused = !Job.Start();
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_TRUE(refused);
    // A single closing message shows that the refused call started no run of its own.
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"1 files copied"});
}

TEST_F(RunControl, AnExceptionLeavesTheJobIdle) {
    Fe.OnProgress = [&](int p) {
        // The exception leaves the callback, passes through the job and reaches the caller of
        // Start(), so the job has to clean up while the stack unwinds.
        if (p > 0) throw std::runtime_error("frontend failed");
    };
    EXPECT_THROW(Job.Start(), std::runtime_error);
    EXPECT_FALSE(Job.InRun());
    EXPECT_FALSE(Job.Restoring());
    // The frontend hears of the end of the run on this path too; without the second change it
    // would keep showing a running job.
    EXPECT_EQ(Fe.StatusChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Exists(D("big.bin")));
    // The job can run again.
    Fe.OnProgress = nullptr;
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadAll(D("big.bin")), Big);
}

TEST_F(RunControl, PauseDuringAMemberExtractionHoldsItUntilContinue) {
    if (!HavePeer("zip")) GTEST_SKIP() << "zip missing";
    WriteAll(Src + "/second.bin", Data(1000, 3));
    MakeDir(Tmp / "z");
    WriteAll(Tmp / "z/big.bin", Big);
    WriteAll(Tmp / "z/second.bin", Data(1000, 3));
    ASSERT_TRUE(PeerMake(Tmp / "z", "zip -q0 two.zip big.bin second.bin", "two.zip", S("two.zip")));
    Fe.Mode = TRestoreMode::rmDirectory;
    Fe.Folder = S("two.zip");
    Fe.Target = Tmp / "out";
    Fe.Answers = {true};
    int pumpsWhilePaused = 0;
    size_t bytesAtPause = 0;
    bool secondSeenWhilePaused = false;
    Fe.OnFile = [&](const std::string& f) {
        // The next member must not be announced while the first one is held.
        if (f == "second.bin" && Job.Paused()) secondSeenWhilePaused = true;
    };
    Fe.OnPump = [&] {
        // Paused once the first (large) member has moved a block.
        if (!Job.Paused() && pumpsWhilePaused == 0 && !Fe.Bytes.empty() && Fe.Bytes.back().first > 0 &&
            Fe.Bytes.back().first < static_cast<int64_t>(Big.size())) {
            Job.Pause();
            bytesAtPause = Fe.Bytes.size();
            // Leaving here keeps the pump that pressed Pause from counting as the first held one.
            return;
        }
        // Held where it was: no block moves and the member is not in place while paused.
        if (Job.Paused() && ++pumpsWhilePaused == 5) {
            EXPECT_EQ(Fe.Bytes.size(), bytesAtPause);
            EXPECT_FALSE(Exists(Tmp / "out/big.bin"));
            Job.Continue();
        }
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(pumpsWhilePaused, 5);
    EXPECT_FALSE(secondSeenWhilePaused);
    EXPECT_EQ(ReadAll(Tmp / "out/big.bin"), Big);
    EXPECT_TRUE(Exists(Tmp / "out/second.bin"));
    EXPECT_EQ(Fe.Infos.back(), "2 files copied");
}

TEST(ShowProgress, TotalThenCountsRoundedAndClamped) {
    TFakeFrontend fe;
    TRestoreJob job(fe);
    // A negative count announces the total and shows 0. Later counts are percentages of 200, so 3
    // gives 3 * 100 / 200 = 1.5.
    job.ShowProgress(acCopy, -200, false);
    job.ShowProgress(acCopy, 1, false);    // 0.5 -> 0 (ties to even)
    job.ShowProgress(acCopy, 3, false);    // 1.5 -> 2
    job.ShowProgress(acCopy, 100, false);  // 50
    job.ShowProgress(acCopy, 500, false);  // 250 -> shown full
    EXPECT_EQ(fe.ProgressValues, (std::vector<int>{0, 0, 2, 50, 100}));
}
