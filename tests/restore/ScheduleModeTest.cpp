// Mode From schedule: backup sets (and drive folders) scanned for the newest copy before a day's end.
#include <gtest/gtest.h>

#include <algorithm>

#include "RestoreTestUtil.h"
#include "core/DisplayText.h"
#include "core/FileSystem.h"
#include "core/PathText.h"

using namespace qv;
using namespace qvtest;

namespace {

// Builds backup sets with chosen write times under one base folder and checks which copy of each
// file a run for 2024-03-10 restores. The run scans the sets that match the mask, keeps for each
// relative path, whatever its case, the newest copy from before the end of the UTC day, asks, and
// then restores the list. Files and frontend settings have to be in place before Start(), since
// the scan happens inside it. Times are offsets from this constant, so an offset of 86400 is the
// first second that is too late.
constexpr int64_t kDay = 1710028800;  // 2024-03-10 00:00 UTC

// The base folder's direct subfolders are the sets, and BD* selects among them. No drive mask is
// set, so paths count from the set folder: BD1/docs/report.txt becomes docs/report.txt in the
// target.
struct ScheduleMode : ::testing::Test, TJobFixture {
    ScheduleMode() {
        Fe.Mode = TRestoreMode::rmSchedule;
        Fe.Folder = Src;
        Fe.Day = {2024, 3, 10};
        Fe.Sets = "BD*";
    }
    void PutAt(const std::string& rel, const std::string& text, int64_t time) {
        Put(rel, std::vector<uint8_t>(text.begin(), text.end()));
        // The time is set after writing, because writing stamps the file with the current time,
        // which lies after the reference day and would exclude it from the scan.
        SetMTime(S(rel), time);
    }
    // The set folders in the order the file system lists them.
    std::vector<std::string> SetOrder() {
        // The listing order depends on the file system, so a test has to ask for it instead of
        // assuming BD1 comes first.
        std::vector<TFindData> e;
        ListFolder(Src, e, TEntryData::edKind);
        std::vector<std::string> out;
        for (auto& x : e) out.push_back(x.Name);
        return out;
    }
};

}  // namespace

TEST_F(ScheduleMode, NewestCopyBeforeTheEndOfTheUtcDay) {
    PutAt("BD1/docs/report.txt", "ten", kDay + 10 * 3600);
    PutAt("BD2/docs/report.txt", "twelve", kDay + 12 * 3600);
    // The newest copy of the three, but half an hour past midnight; if the limit failed, its text
    // would win over "twelve".
    PutAt("BD3/docs/report.txt", "next day", kDay + 86400 + 1800);
    // Exactly midnight already belongs to the next day, so the limit itself is excluded.
    PutAt("BD3/docs/only-later.txt", "later", kDay + 86400);
    // Inside the day and newer than the copy in BD2, so only the set mask keeps it out.
    PutAt("XX1/docs/report.txt", "other set", kDay + 13 * 3600);
    PutAt("BD1/Case.TXT", "older spelling", kDay + 10 * 3600);
    PutAt("BD2/case.txt", "newer spelling", kDay + 11 * 3600);
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Questions.size(), 1u);
    EXPECT_EQ(Fe.Questions[0], "2 files found - start restore?");
    EXPECT_EQ(ReadText(D("docs/report.txt")), "twelve");
    EXPECT_EQ(ReadText(D("case.txt")), "newer spelling");
    const auto names = ListNames(Dst);  // by name: on Windows either spelling finds the file
    EXPECT_EQ(std::count(names.begin(), names.end(), "Case.TXT"), 0);
    EXPECT_FALSE(Exists(D("docs/only-later.txt")));
    EXPECT_EQ(Fe.BusyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(Fe.Shown.front(), "Searching for files");
    EXPECT_EQ(Fe.ProgressValues.back(), 100);
    EXPECT_EQ(Job.LastRun().Copied, 2u);
}

TEST_F(ScheduleMode, EqualTimesKeepTheCopyOfTheSetListedFirst) {
    PutAt("BD1/same.txt", "from BD1", kDay + 3600);
    PutAt("BD2/same.txt", "from BD2", kDay + 3600);
    PutAt("BD3/same.txt", "from BD3", kDay + 3600);
    ASSERT_TRUE(Job.Start());
    // An equal time does not replace a candidate, so the set scanned first wins, whichever that is
    // on this file system.
    const std::string first = SetOrder().front();
    EXPECT_EQ(ReadText(D("same.txt")), "from " + first);
}

TEST_F(ScheduleMode, FoldersThatDifferOnlyInCaseBecomeOne) {
    PutAt("BD1/Docs/a.txt", "a", kDay + 3600);
    PutAt("BD1/DOCS/Sub/b.txt", "b", kDay + 3600);
    PutAt("BD2/docs/SUB/c.txt", "c", kDay + 3600);
    // Four files make three candidates. This one replaces the older a.txt if that was found first,
    // and brings its own spelling of the folder with it.
    PutAt("BD2/docs/A.TXT", "newer a", kDay + 7200);  // one candidate with a.txt already
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Infos.size(), 1u) << Fe.Dump();
    // One folder on every level, spelt as the first candidate that reached it spells it.
    std::vector<TFindData> top, docs;
    ASSERT_EQ(ListFolder(Dst, top, TEntryData::edKind), 0);
    ASSERT_EQ(top.size(), 1u) << ListFiles(Dst);
    // The first shown text with a path delimiter is the path of the first candidate, as "Searching
    // for files" has none. The part before the delimiter is the spelling that the target folder
    // should have.
    const auto key = std::find_if(Fe.Shown.begin(), Fe.Shown.end(),
                                  [](const std::string& k) { return k.find(PathDelim) != std::string::npos; });
    ASSERT_NE(key, Fe.Shown.end());
    const std::string first = key->substr(0, key->find(PathDelim));
    EXPECT_EQ(top[0].Name, first);
    ASSERT_EQ(ListFolder(Dst + PathDelim + first, docs, TEntryData::edKind), 0);
    EXPECT_EQ(docs.size(), 2u) << ListFiles(Dst);  // the a.txt candidate and one Sub folder
    std::string sub;
    for (const auto& e : docs)
        if (e.IsDir()) sub = e.Name;
    // Whether b.txt or c.txt is reached first depends on the listing order, so either spelling is
    // right, but both files must be in that one folder.
    EXPECT_TRUE(sub == "Sub" || sub == "SUB") << ListFiles(Dst);
    EXPECT_EQ(ReadText(D(first + "/" + sub + "/b.txt")), "b");
    EXPECT_EQ(ReadText(D(first + "/" + sub + "/c.txt")), "c");
}

TEST_F(ScheduleMode, DriveMaskTakesOnlyMatchingDriveFolders) {
    PutAt("BD1/C/x.txt", "x", kDay);
    PutAt("BD1/D/y.txt", "y", kDay);
    PutAt("BD1/top.txt", "t", kDay);
    // The lower-case folder c has to match the mask "C" too.
    PutAt("BD2/c/sub/z.txt", "z", kDay);
    Fe.Drives = "C";
    ASSERT_TRUE(Job.Start());
    // The drive folder is not part of the target path: BD1/C/x.txt is restored as x.txt.
    EXPECT_TRUE(Exists(D("x.txt")));
    EXPECT_TRUE(Exists(D("sub/z.txt")));
    EXPECT_FALSE(Exists(D("y.txt")));
    // A file directly in the set lies in no drive folder, so a drive mask leaves it out.
    EXPECT_FALSE(Exists(D("top.txt")));
    EXPECT_EQ(Job.LastRun().Candidates, 2u);
}

TEST_F(ScheduleMode, AnswerNoAndNoFilesFound) {
    PutAt("BD1/a.txt", "a", kDay);
    // The other tests queue no answer and their restore goes ahead; here the question is answered
    // with No.
    Fe.Answers = {false};
    ASSERT_TRUE(Job.Start());
    EXPECT_FALSE(Exists(D("a.txt")));
    EXPECT_TRUE(Fe.Infos.empty());
    EXPECT_TRUE(Job.LastRun().Declined);
    Fe.Sets = "NONE*";
    ASSERT_TRUE(Job.Start());
    // Errors are collected over both runs, so a count of one also shows that declining reported
    // none.
    ASSERT_EQ(Fe.Errors.size(), 1u);
    EXPECT_EQ(Fe.Errors[0].first, "No files found!");
    EXPECT_TRUE(Fe.Infos.empty());
    EXPECT_EQ(Fe.StatusChanges, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ScheduleMode, SizesOfEncAndGzCandidatesInTheSummary) {
    const auto plain = Data(10000, 1), packed = Data(50000, 2);
    WriteAll(Tmp / "p", plain);
    WriteAll(Tmp / "g", packed);
    MakeDir(S("BD1"));
    MakeEnc(Tmp / "p", S("BD1/e.bin.enc"), "pw");
    MakeGz(Tmp / "g", S("BD1/g.dat.gz"));
    // Three bytes without a gzip signature: the file becomes a candidate, but its restore has to
    // fail.
    Put("BD1/bad.gz", {1, 2, 3});
    Put("BD1/plain.txt", plain);
    for (const char* f : {"BD1/e.bin.enc", "BD1/g.dat.gz", "BD1/bad.gz", "BD1/plain.txt"}) SetMTime(S(f), kDay);
    Fe.Passwords = {{TPasswordResult::prOK, "pw"}};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadAll(D("e.bin")), plain);
    EXPECT_EQ(ReadAll(D("g.dat")), packed);
    // An ".enc" candidate counts with its file size less 30, a ".gz" one with its unpacked size.
    const int64_t total = static_cast<int64_t>(ReadAll(S("BD1/e.bin.enc")).size()) - 30 + 50000 + 10000;
    // The damaged file adds nothing to the total, yet it counts among the 4 files of the summary.
    EXPECT_EQ(Job.LastRun().TotalSize, total);
    EXPECT_EQ(Job.LastRun().CopiedSize, total);
    ASSERT_TRUE(Fe.SummaryShown);
    EXPECT_EQ(Fe.SummaryInfo, "3 of 4 files copied (" + FormatSize(total) + " of " + FormatSize(total) + ") - 1 errors");
    ASSERT_EQ(Fe.SummaryDetails.size(), 2u);
    EXPECT_EQ(Fe.SummaryDetails[0], "Error restoring file: " + S("BD1/bad.gz"));
    EXPECT_NE(Fe.SummaryDetails[1].find("Info: "), std::string::npos) << Fe.SummaryDetails[1];
}

TEST_F(ScheduleMode, PlainAndPackedCopiesAreTwoKeysForOneTarget) {
    const auto older = Data(3000, 3), newer = Data(3000, 4);
    PutAt("BD1/r.txt", std::string(older.begin(), older.end()), kDay + 100);
    WriteAll(Tmp / "n", newer);
    MakeDir(S("BD2"));
    // gzip stores the name "n" inside, but the restored name comes from the backup's own name
    // without ".gz".
    MakeGz(Tmp / "n", S("BD2/r.txt.gz"));
    SetMTime(S("BD2/r.txt.gz"), kDay + 200);
    // With omAlways the copy restored last would stay, so the result would depend on the listing
    // order. With omOlder both orders end with the newer data.
    Fe.Overwrite = TOverwriteMode::omOlder;
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Job.LastRun().Candidates, 2u);
    // Whichever comes second meets the first in the target and is decided by its time.
    EXPECT_EQ(ReadAll(D("r.txt")), newer);
}

TEST_F(ScheduleMode, TargetInsideBaseIsRefused) {
    PutAt("BD1/a.txt", "a", kDay);
    // BD9 lies in the base folder and matches the set mask, so restored files would land among the
    // backups.
    Fe.Target = S("BD9");
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Errors.size(), 1u);
    // The refusal has to come before the target folder is created.
    EXPECT_FALSE(Exists(S("BD9")));
}

TEST_F(ScheduleMode, StopDuringTheLoopEndsAfterTheCurrentFile) {
    for (int i = 0; i < 6; ++i) PutAt("BD1/f" + std::to_string(i) + ".txt", "x", kDay);
    int files = 0;
    Fe.OnFile = [&](const std::string& f) {
        // The prefix test counts only file names such as f0.txt and passes over other shown text.
        // The third name is shown before its copy is finished, so Stop leaves two files copied.
        if (f.rfind("f", 0) == 0 && ++files == 3) Job.Stop();
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_TRUE(Job.LastRun().Stopped);
    EXPECT_EQ(Job.LastRun().Copied, 2u);  // the third was cancelled, not reported
    EXPECT_EQ(Job.LastRun().Errors, 0u);
    EXPECT_EQ(Fe.Infos.size(), 1u);
    EXPECT_NE(Fe.Infos[0].find("2 of 6 files copied"), std::string::npos) << Fe.Dump();
    EXPECT_FALSE(Job.InRun());
}

TEST_F(ScheduleMode, StopDuringTheScanEndsWithoutQuestion) {
    for (int d = 0; d < 300; ++d) PutAt("BD1/d" + std::to_string(d) + "/f.txt", "x", kDay);
    Fe.OnPump = [&] { Job.Stop(); };
    // The scan pumps at most every 20 ms; make sure it runs long enough to do so at least once
    // by pumping from the first folder on through a pause that is continued at once.
    Fe.OnFile = [&](const std::string& f) {
        // The job pauses as soon as the scan announces itself; the pumps of that pause then call
        // the handler above, which presses Stop.
        if (f == "Searching for files") Job.Pause();
    };
    ASSERT_TRUE(Job.Start());
    EXPECT_TRUE(Job.LastRun().Stopped);
    EXPECT_TRUE(Fe.Questions.empty());
    EXPECT_FALSE(Exists(D("d0/f.txt")));
    EXPECT_FALSE(Job.InRun());
}
