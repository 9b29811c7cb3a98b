// Mode Directory with many small files, which a restore reads on a second thread ahead of the one
// it writes: every report keeps its place, Stop writes nothing read ahead, and a source changed or
// removed after it was read ahead is restored or reported as it is at its turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "DirectoryModeFixture.h"
#include "core/FileSystem.h"
#include "RestoreTestUtil.h"

using namespace qv;
using namespace qvtest;

namespace {

// The files of a folder in the order a listing gives them (the order of the run).
std::vector<std::string> FilesInListingOrder(const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& n : ListNames(dir)) {
        TFindData d;
        if (GetEntryData(dir + "/" + n, false, d) && !d.IsDir()) out.push_back(dir + "/" + n);
    }
    return out;
}

// The files below `dir` in the run's order: a folder's files as listed, then its subfolders the
// same way (links to folders are not entered).
void WalkInRunOrder(const std::string& dir, std::vector<std::string>& out) {
    std::vector<std::string> subs;
    for (const std::string& n : ListNames(dir)) {
        TFindData d, target;
        if (!GetEntryData(dir + "/" + n, false, d)) continue;
        if (d.IsDir()) subs.push_back(dir + "/" + n);
        else if (!(d.IsLink() && GetEntryData(dir + "/" + n, true, target) && target.IsDir())) out.push_back(dir + "/" + n);
    }
    for (const std::string& s : subs) WalkInRunOrder(s, out);
}

size_t SizeOf(int i) { return static_cast<size_t>(1 + (i * 997) % 8192); }

}  // namespace

TEST_F(DirectoryMode, ReportsKeepTheirPlaceWhileFilesAreReadAhead) {
    // More files than the read-ahead holds, among them files it leaves to their turn.
    for (int i = 0; i < 300; ++i) Put("f" + std::to_string(i), Data(SizeOf(i), i));
    Put("sub/large", Data(200 * 1024, 7));
    for (int i = 0; i < 150; ++i) Put("sub/g" + std::to_string(i), Data(SizeOf(i + 1000), i + 1000));
    Put("empty", {});
    WriteAll(Tmp / "x", Data(5000, 8));
    MakeGz(Tmp / "x", S("packed.gz"));
    ASSERT_EQ(symlink((Tmp / "x").c_str(), S("ln").c_str()), 0);
    std::vector<std::string> expected = FilesInListingOrder(Src);
    const std::vector<std::string> sub = FilesInListingOrder(S("sub"));
    expected.insert(expected.end(), sub.begin(), sub.end());
    // When a file is shown, every file before it has been reported, and no file after it.
    std::vector<size_t> reportedAtShow;
    Fe.OnFile = [&](const std::string&) { reportedAtShow.push_back(Fe.Items.size()); };
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Shown, expected);
    ASSERT_EQ(Fe.Items.size(), expected.size()) << Fe.Dump();
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(reportedAtShow[k], k);
        EXPECT_EQ(Fe.Items[k].Source, expected[k]);
        EXPECT_EQ(Fe.Items[k].State, TItemState::isRestored) << expected[k];
    }
    for (int i = 0; i < 300; ++i) ASSERT_EQ(ReadAll(D("f" + std::to_string(i))), Data(SizeOf(i), i)) << i;
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(ReadAll(D("sub/g" + std::to_string(i))), Data(SizeOf(i + 1000), i + 1000)) << i;
    EXPECT_EQ(ReadAll(D("sub/large")), Data(200 * 1024, 7));
    EXPECT_EQ(ReadAll(D("packed")), Data(5000, 8));
    EXPECT_EQ(ReadAll(D("ln")), Data(5000, 8));
    EXPECT_TRUE(ReadAll(D("empty")).empty());
    // The times of the sources, as a look at each at its turn gives them.
    EXPECT_EQ(WriteTime(D("f17")), WriteTime(S("f17")));
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"454 files copied"}) << Fe.Dump();
}

TEST_F(DirectoryMode, StopWritesNoFileReadAhead) {
    for (int i = 0; i < 200; ++i) Put("f" + std::to_string(i), Data(SizeOf(i), i));
    const std::vector<std::string> order = FilesInListingOrder(Src);
    Fe.OnFile = [&](const std::string&) {
        if (Fe.Shown.size() == 20) {
            // The reader has time to run ahead before Stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Job.Stop();
        }
    };
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Items.size(), 20u) << Fe.Dump();
    for (size_t k = 0; k < 19; ++k) EXPECT_EQ(Fe.Items[k].State, TItemState::isRestored);
    EXPECT_EQ(Fe.Items[19].State, TItemState::isSkipped);
    EXPECT_EQ(Fe.Items[19].Cause, TItemCause::icStopped);
    // The first nineteen and nothing else, no pending file left behind.
    std::set<std::string> want, got;
    for (size_t k = 0; k < 19; ++k) want.insert(order[k].substr(Src.size() + 1));
    for (const std::string& n : ListNames(Dst)) got.insert(n);
    EXPECT_EQ(got, want);
}

TEST_F(DirectoryMode, SourcesChangedAfterTheyWereReadAheadAreTakenAtTheirTurn) {
    for (int i = 0; i < 60; ++i) Put("f" + std::to_string(i), Data(3000, i));
    WriteAll(Tmp / "outside", Data(4000, 77));
    const std::vector<std::string> order = FilesInListingOrder(Src);
    // Changes to files later in the run, made while the run is held at its first file (by then
    // the reader has read them). Each: the change and what the restore must give at the file's turn
    // (empty: reported as missing).
    struct TChange {
        const char* What;
        void (*Make)(const std::string& path, const std::string& outside);
        std::vector<uint8_t> Want;
    };
    const std::vector<TChange> changes = {
        {"removed", [](const std::string& p, const std::string&) { ASSERT_EQ(unlink(p.c_str()), 0); }, {}},
        {"rewritten", [](const std::string& p, const std::string&) { WriteAll(p, Data(3000, 500)); }, Data(3000, 500)},
        {"shortened", [](const std::string& p, const std::string&) { WriteAll(p, Data(10, 501)); }, Data(10, 501)},
        {"grown", [](const std::string& p, const std::string&) { WriteAll(p, Data(9000, 502)); }, Data(9000, 502)},
        {"now a link",
         [](const std::string& p, const std::string& o) {
             ASSERT_EQ(unlink(p.c_str()), 0);
             ASSERT_EQ(symlink(o.c_str(), p.c_str()), 0);
         },
         Data(4000, 77)},
    };
    // The files changed: every eighth from the tenth on in the run's order.
    auto changed = [&](size_t c) { return order[10 + 8 * c]; };
    bool held = false, done = false;
    Fe.OnFile = [&](const std::string&) {
        if (!held) {
            held = true;
            Job.Pause();
        }
    };
    Fe.OnPump = [&] {
        if (!held || done) return;
        done = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        usleep(20000);
        for (size_t c = 0; c < changes.size(); ++c) changes[c].Make(changed(c), Tmp / "outside");
        Job.Continue();
    };
    ASSERT_TRUE(Job.Start());
    ASSERT_TRUE(done);
    ASSERT_EQ(Fe.Items.size(), order.size()) << Fe.Dump();
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(Fe.Items[k].Source, order[k]);
    for (size_t c = 0; c < changes.size(); ++c) {
        SCOPED_TRACE(changes[c].What);
        const size_t k = 10 + 8 * c;
        const std::string target = D(order[k].substr(Src.size() + 1));
        if (changes[c].Want.empty()) {
            EXPECT_EQ(Fe.Items[k].State, TItemState::isFailed);
            EXPECT_EQ(ErrorNumber(Fe.Items[k].Code), rcFileNotFound);
            EXPECT_FALSE(Exists(target));
        } else {
            EXPECT_EQ(Fe.Items[k].State, TItemState::isRestored);
            EXPECT_EQ(Fe.Items[k].Size, static_cast<int64_t>(changes[c].Want.size()));
            EXPECT_EQ(ReadAll(target), changes[c].Want);
        }
    }
    // The others as they were.
    for (size_t k = 0; k < order.size(); ++k) {
        if (k >= 10 && (k - 10) % 8 == 0 && (k - 10) / 8 < changes.size()) continue;
        const int i = std::stoi(order[k].substr(order[k].rfind('f') + 1));
        EXPECT_EQ(ReadAll(D("f" + std::to_string(i))), Data(3000, i)) << k;
    }
    EXPECT_EQ(Fe.SummaryDetails.size(), 2u) << Fe.Dump();
}

TEST_F(DirectoryMode, FilesOfTheNextFolderAreReadAheadInTheRunsOrder) {
    // Folders in and out of each other, empty ones, a link to a folder among them: the run goes
    // from the last files of a folder to the first of whichever folder comes next.
    int n = 0;
    for (const char* folder : {"a", "a/b", "a/b/c", "a/b/c/d", "a/e", "f", "g/h", "g/h/i", "j"}) {
        for (int k = 0; k < (n % 3 == 2 ? 0 : 5 + n); ++k) Put(std::string(folder) + "/x" + std::to_string(k), Data(SizeOf(n * 50 + k), n * 50 + k));
        MakeDir(S(folder));
        ++n;
    }
    Put("top", Data(10, 1));
    ASSERT_EQ(symlink(S("a").c_str(), S("ln").c_str()), 0);
    std::vector<std::string> expected;
    WalkInRunOrder(Src, expected);
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Shown, expected);
    ASSERT_EQ(Fe.Items.size(), expected.size()) << Fe.Dump();
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(Fe.Items[k].Source, expected[k]);
        EXPECT_EQ(Fe.Items[k].State, TItemState::isRestored) << expected[k];
        EXPECT_EQ(ReadAll(D(expected[k].substr(Src.size() + 1))), ReadAll(expected[k])) << expected[k];
    }
    EXPECT_FALSE(Exists(D("ln")));
}
