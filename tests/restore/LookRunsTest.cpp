// Runs that write nothing: a plan's decisions against what a restore of the same tree then does, a
// verify over sound and damaged backups, a list of a schedule.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "RestoreTestUtil.h"

using namespace qv;
using namespace qvtest;

namespace {

constexpr int64_t kTime = 1710064800;  // 2024-03-10 10:00 UTC

// Every path below `root` with its size, mode and last-write time: what "nothing changed" compares.
std::set<std::string> Snapshot(const std::string& root) {
    std::set<std::string> out;
    if (!Exists(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::error_code ec;
        const auto status = e.symlink_status(ec);
        const uintmax_t size = std::filesystem::is_regular_file(status) ? e.file_size(ec) : 0;
        out.insert(e.path().string() + ":" + std::to_string(size) + ":" + std::to_string(static_cast<int>(status.type())) +
                   ":" + std::to_string(static_cast<unsigned>(status.permissions())) + ":" +
                   std::to_string(WriteTime(e.path().string())));
    }
    return out;
}

std::map<std::string, TPlanDecision> Decisions(const std::vector<TItemRecord>& items) {
    std::map<std::string, TPlanDecision> out;
    for (const TItemRecord& i : items) out[i.Source] = PlanDecision(i);
    return out;
}

struct LookRuns : ::testing::Test, TJobFixture {
    void PutAt(const std::string& rel, const std::vector<uint8_t>& data, int64_t time) {
        Put(rel, data);
        SetMTime(S(rel), time);
    }
    void TargetAt(const std::string& rel, int64_t time, mode_t mode = 0644) {
        const size_t p = rel.find_last_of('/');
        if (p != std::string::npos) MakeDir(D(rel.substr(0, p)));
        WriteText(D(rel), "the user's own copy");
        SetMTime(D(rel), time);
        chmod(D(rel).c_str(), mode);
    }
};

}  // namespace

// For every item the plan's decision equals what the restore then did; the plan changed nothing.
TEST_F(LookRuns, PlanDecidesWhatTheRestoreDoes) {
    const auto data = Data(30000, 1);
    WriteAll(Tmp / "plain", data);
    PutAt("new.txt", data, kTime);
    PutAt("older.txt", data, kTime);
    PutAt("newer.txt", data, kTime);
    PutAt("hour.txt", data, kTime);
    PutAt("ro.txt", data, kTime);
    PutAt("sub/deep.txt", data, kTime);
    MakeGz(Tmp / "plain", S("z.txt.gz"));
    MakeGze(Tmp / "plain", S("sec.txt.gze"), "pw");
    MakeEnc(Tmp / "plain", S("other.txt.enc"), "pw");
    WriteText(S("broken.txt.gz"), "not a gzip file");
    TargetAt("older.txt", kTime - 100);
    TargetAt("newer.txt", kTime + 50);
    TargetAt("hour.txt", kTime - 3600);
    TargetAt("ro.txt", kTime - 100, 0444);
    TargetAt("other.txt", kTime - 100);
    // An archive restored as a folder: an unsafe name beside sound members.
    {
        TempDir work;
        ASSERT_TRUE(PeerMake(work.Path(), "python3 -c " +
                  Quote("import zipfile; z=zipfile.ZipFile('arch.zip','w',zipfile.ZIP_DEFLATED); "
                        "z.writestr('../evil.txt','x'); z.writestr('in/a.txt','a'*5000); "
                        "z.writestr(zipfile.ZipInfo('older.txt',(2000,1,1,0,0,0)),'b'); z.close()"),
                             "arch.zip", Tmp / "arch.zip"));
    }

    Fe.Mode = TRestoreMode::rmDirectory;
    Fe.Overwrite = TOverwriteMode::omOlder;
    Fe.Dst = true;
    Fe.Protected = false;  // a read-only target is kept
    for (const std::string& source : {Src, Tmp / "arch.zip"}) {
        SCOPED_TRACE(source);
        Fe.Folder = source;
        Fe.Items.clear();
        Fe.Questions.clear();
        Fe.Passwords = {{TPasswordResult::prOK, "pw"}};
        const auto before = Snapshot(Tmp.Path());
        ASSERT_TRUE(Job.Start(TRunKind::rkPlan));
        EXPECT_EQ(Snapshot(Tmp.Path()), before) << "the plan changed something";
        EXPECT_TRUE(Fe.Questions.empty());
        const auto planned = Decisions(Fe.Items);

        Fe.Items.clear();
        Fe.Passwords = {{TPasswordResult::prOK, "pw"}};
        ASSERT_TRUE(Job.Start(TRunKind::rkRestore));
        EXPECT_EQ(Decisions(Fe.Items), planned) << Fe.Dump();
    }
    // Planned again over the restored tree: every file is there now.
    Fe.Folder = Src;
    Fe.Items.clear();
    ASSERT_TRUE(Job.Start(TRunKind::rkPlan));
    const auto again = Decisions(Fe.Items);
    EXPECT_EQ(again.at(S("new.txt")), TPlanDecision::pdKeepNotNewer);
    EXPECT_EQ(again.at(S("broken.txt.gz")), TPlanDecision::pdWouldFail);
}

// The decisions of a plan before anything was restored, one per case, and its counts.
TEST_F(LookRuns, PlanNamesEachDecision) {
    const auto data = Data(5000, 2);
    PutAt("new.txt", data, kTime);
    PutAt("older.txt", data, kTime);
    PutAt("newer.txt", data, kTime);
    PutAt("hour.txt", data, kTime);
    PutAt("ro.txt", data, kTime);
    WriteText(S("broken.txt.gz"), "not a gzip file");
    TargetAt("older.txt", kTime - 100);
    TargetAt("newer.txt", kTime + 50);
    TargetAt("hour.txt", kTime - 3600);
    TargetAt("ro.txt", kTime - 100, 0444);
    Fe.Mode = TRestoreMode::rmDirectory;
    Fe.Folder = Src;
    Fe.Overwrite = TOverwriteMode::omOlder;
    Fe.Dst = true;
    Fe.Protected = false;
    ASSERT_TRUE(Job.Start(TRunKind::rkPlan));
    const auto d = Decisions(Fe.Items);
    const std::map<std::string, TPlanDecision> expected = {
        {S("new.txt"), TPlanDecision::pdNew},           {S("older.txt"), TPlanDecision::pdReplace},
        {S("newer.txt"), TPlanDecision::pdKeepNotNewer}, {S("hour.txt"), TPlanDecision::pdKeepOneHour},
        {S("ro.txt"), TPlanDecision::pdKeepReadOnly},    {S("broken.txt.gz"), TPlanDecision::pdWouldFail}};
    EXPECT_EQ(d, expected) << Fe.Dump();
    EXPECT_EQ(Fe.Summary.Kind, TRunKind::rkPlan);
    EXPECT_EQ(Fe.Summary.Info, "1 new, 1 replaced, 3 kept, 1 would fail") << Fe.Dump();

    // Mode Never keeps every file that is there; a missing target folder makes every file new and
    // is not created.
    Fe.Overwrite = TOverwriteMode::omNever;
    Fe.Items.clear();
    ASSERT_TRUE(Job.Start(TRunKind::rkPlan));
    EXPECT_EQ(Decisions(Fe.Items).at(S("older.txt")), TPlanDecision::pdKeepNever);
    Fe.Target = Tmp / "no/such/folder";
    Fe.Items.clear();
    ASSERT_TRUE(Job.Start(TRunKind::rkPlan));
    EXPECT_EQ(Decisions(Fe.Items).at(S("older.txt")), TPlanDecision::pdNew) << Fe.Dump();
    EXPECT_FALSE(Exists(Tmp / "no"));
    EXPECT_TRUE(Fe.Questions.empty());
}

// A verify reads every file and member as a restore would and reports each damaged one with the
// restore's result; it needs no target and writes nothing.
TEST_F(LookRuns, VerifyReportsEveryDamagedFileAndWritesNothing) {
    const auto data = Data(200000, 3);
    WriteAll(Tmp / "plain", data);
    Put("plain.txt", data);
    MakeDir(S("sub"));
    MakeGz(Tmp / "plain", S("good.txt.gz"));
    MakeGze(Tmp / "plain", S("sub/good.txt.gze"), "pw");
    MakeEnc(Tmp / "plain", S("sub/good.txt.enc"), "pw");
    auto gz = ReadAll(S("good.txt.gz"));
    gz.resize(gz.size() / 2);
    WriteAll(S("cut.txt.gz"), gz);
    auto gze = ReadAll(S("sub/good.txt.gze"));
    gze[gze.size() / 2] ^= 0x40;
    // Selected after the folder, so it is checked after the sound encrypted files in whatever order the
    // system lists a folder: the prompts' answers go in that order.
    WriteAll(Tmp / "flipped.txt.gze", gze);
    // An archive by Python's zipfile with one member whose data no longer matches its CRC.
    {
        TempDir work;
        ASSERT_TRUE(PeerMake(work.Path(), "python3 -c " +
                  Quote("import zipfile; z=zipfile.ZipFile('arch.zip','w',zipfile.ZIP_STORED); "
                        "z.writestr('ok.txt','sound member'); z.writestr('bad.txt','BAD-MEMBER-DATA'); z.close(); "
                        "b=open('arch.zip','rb').read().replace(b'BAD-MEMBER-DATA',b'bad-member-data'); "
                        "open('arch.zip','wb').write(b)"),
                             "arch.zip", Tmp / "arch.zip"));
    }
    Fe.Mode = TRestoreMode::rmFiles;
    Fe.Target = Tmp / "never-made";
    Fe.Files = {Src, Tmp / "flipped.txt.gze", Tmp / "arch.zip"};
    // A damaged record fails its check as a wrong password would: the run asks again, and the
    // answer is the terminal's when it has no other password.
    Fe.Passwords = {{TPasswordResult::prOK, "pw"}, {TPasswordResult::prSkip, "", TItemCause::icWrongPassword}};
    const auto before = Snapshot(Tmp.Path());
    ASSERT_TRUE(Job.Start(TRunKind::rkVerify));
    EXPECT_EQ(Snapshot(Tmp.Path()), before);
    std::map<std::string, TItemState> states;
    for (const TItemRecord& i : Fe.Items) states[i.Source] = i.State;
    const std::map<std::string, TItemState> expected = {
        {S("plain.txt"), TItemState::isRestored},          {S("good.txt.gz"), TItemState::isRestored},
        {S("cut.txt.gz"), TItemState::isFailed},           {S("sub/good.txt.gze"), TItemState::isRestored},
        {S("sub/good.txt.enc"), TItemState::isRestored},   {Tmp / "flipped.txt.gze", TItemState::isFailed},
        {Tmp / "arch.zip/ok.txt", TItemState::isRestored}, {Tmp / "arch.zip/bad.txt", TItemState::isFailed}};
    EXPECT_EQ(states, expected) << Fe.Dump();
    // The window counts no failure that came as the answer to a password prompt.
    EXPECT_EQ(Fe.SummaryInfo, "5 files checked - 2 errors") << Fe.Dump();
    ASSERT_FALSE(Fe.SummaryDetails.empty());
    EXPECT_EQ(Fe.SummaryDetails.front().rfind("Error checking file: ", 0), 0u) << Fe.SummaryDetails.front();
    EXPECT_EQ(Fe.Prompts.size(), 2u);
}

// A list of a schedule names the copies a restore would take, with their set, and reads none.
TEST_F(LookRuns, ListOfAScheduleNamesTheChosenSet) {
    PutAt("BD1/C/docs/a.txt", Data(100, 4), kTime);
    PutAt("BD2/C/docs/a.txt", Data(200, 5), kTime + 3600);
    PutAt("BD2/C/docs/b.txt.gze", Data(10, 6), kTime);  // not a gzip file: a list does not look inside
    Fe.Mode = TRestoreMode::rmSchedule;
    Fe.Folder = Src;
    Fe.Day = {2024, 3, 10};
    Fe.Drives = "C";
    Fe.Target = Tmp / "never-made";
    ASSERT_TRUE(Job.Start(TRunKind::rkList));
    ASSERT_EQ(Fe.Items.size(), 2u) << Fe.Dump();
    std::map<std::string, TItemRecord> by;
    for (const auto& i : Fe.Items) by[i.Source] = i;
    const TItemRecord& a = by.at(S("BD2/C/docs/a.txt"));
    EXPECT_EQ(a.State, TItemState::isRestored);
    EXPECT_EQ(a.Set, NativeName("BD2/C"));
    EXPECT_EQ(a.StoredSize, 200);
    EXPECT_EQ(a.Time, kTime + 3600);
    const TItemRecord& b = by.at(S("BD2/C/docs/b.txt.gze"));
    EXPECT_EQ(b.Kind, TItemKind::ikGzip);
    EXPECT_TRUE(b.Encrypted);
    EXPECT_TRUE(Fe.Prompts.empty());
    EXPECT_TRUE(Fe.Questions.empty());
    EXPECT_FALSE(Exists(Tmp / "never-made"));
}
