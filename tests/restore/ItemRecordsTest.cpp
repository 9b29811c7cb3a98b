// What a run hands its frontend beside the window's texts: one record per item it takes up, the
// facts of questions and password prompts, bytes done. Backups made at test time.
#include <gtest/gtest.h>
#include <cerrno>

#include "ItemRecordsFixture.h"
#include "RestoreTestUtil.h"
#include "core/ResultCodes.h"
#include "core/TargetDir.h"

using namespace qv;
using namespace qvtest;

// Mode Files: every named source ends as a record, also those the window's summary passes over.
TEST_F(ItemRecords, EveryNamedSourceOfModeFilesHasARecord) {
    if (!HavePeer("python3")) GTEST_SKIP() << "python3 missing";
    const auto x = Data(3000, 1);
    Put("plain.txt", x);
    WriteAll(Tmp / "x", x);
    MakeGz(Tmp / "x", S("packed.txt.gz"));
    Put("bad.gz", std::vector<uint8_t>{'n', 'o', 't', ' ', 'g', 'z'});
    MakeDir(S("folder"));
    MakeZip(S("a.zip"), {{"sub/", ""}, {"sub/m.txt", "member"}});
    WriteText(S("broken.zip"), "PK not really");

    struct TCase {
        std::string Source;
        TItemState State;
        TItemCause Cause;
        TItemKind Kind;
        bool HasCode;
        std::string Target;  // relative to the target folder; "" = none
    };
    const TCase cases[] = {
        {S("plain.txt"), TItemState::isRestored, TItemCause::icNone, TItemKind::ikFile, false, "plain.txt"},
        {S("packed.txt.gz"), TItemState::isRestored, TItemCause::icNone, TItemKind::ikGzip, false, "packed.txt"},
        {S("gone.txt"), TItemState::isFailed, TItemCause::icNotFound, TItemKind::ikFile, false, ""},
        {S("folder"), TItemState::isFailed, TItemCause::icNotAFile, TItemKind::ikFolder, false, ""},
        {S("bad.gz"), TItemState::isFailed, TItemCause::icGzipHeader, TItemKind::ikGzip, false, ""},
        {S("a.zip/sub/m.txt"), TItemState::isRestored, TItemCause::icNone, TItemKind::ikMember, false, "sub/m.txt"},
        {S("a.zip/sub/none.txt"), TItemState::isFailed, TItemCause::icNotInArchive, TItemKind::ikMember, false, ""},
        {S("a.zip/sub"), TItemState::isFailed, TItemCause::icNotAFile, TItemKind::ikFolder, false, ""},
        {S("a.zip/"), TItemState::isFailed, TItemCause::icNoMember, TItemKind::ikMember, false, ""},
        {S("broken.zip/m.txt"), TItemState::isFailed, TItemCause::icNone, TItemKind::ikMember, true, ""},
    };
    for (const TCase& c : cases) Fe.Files.push_back(c.Source);
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Items.size(), std::size(cases)) << Fe.Dump();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        const TItemRecord& r = Fe.Items[i];
        EXPECT_EQ(r.Source, c.Source);
        EXPECT_EQ(r.State, c.State) << c.Source;
        EXPECT_EQ(r.Cause, c.Cause) << c.Source;
        EXPECT_EQ(r.Kind, c.Kind) << c.Source;
        EXPECT_EQ(r.Code != 0, c.HasCode) << c.Source << " " << r.Code;
        EXPECT_EQ(r.Target, c.Target.empty() ? "" : D(c.Target)) << c.Source;
        EXPECT_EQ(r.Archive.empty(), c.Source.find(NativeName(".zip/")) == std::string::npos) << c.Source;
    }
    EXPECT_EQ(ItemOf(S("a.zip/sub/m.txt"))->Member, NativeName("sub/m.txt"));
    EXPECT_EQ(ItemOf(S("plain.txt"))->Size, 3000);
    EXPECT_EQ(ItemOf(S("packed.txt.gz"))->Size, 3000);
    // The window's summary stays as it was: only the unreadable archive is a counted error.
    EXPECT_EQ(Fe.SummaryInfo, "3 files copied - 1 errors");
    EXPECT_EQ(Fe.Summary.Items.Restored, 3u);
    EXPECT_EQ(Fe.Summary.Items.Failed, 7u);
    EXPECT_EQ(Job.LastRun().Items.Failed, 7u);
}

// Kept by the overwrite rule, with the rule and the time difference.
TEST_F(ItemRecords, KeptTargetsNameTheirRule) {
    struct TCase {
        TOverwriteMode Mode;
        int64_t Diff;  // backup time - target time
        bool Dst;
        TItemState State;
        TItemCause Cause;
    };
    const TCase cases[] = {
        {TOverwriteMode::omNever, 100, false, TItemState::isKept, TItemCause::icNever},
        {TOverwriteMode::omOlder, 2, false, TItemState::isKept, TItemCause::icNotNewer},
        {TOverwriteMode::omOlder, -50, false, TItemState::isKept, TItemCause::icNotNewer},
        {TOverwriteMode::omOlder, 3601, true, TItemState::isKept, TItemCause::icOneHour},
        {TOverwriteMode::omOlder, 3601, false, TItemState::isRestored, TItemCause::icNone},
        {TOverwriteMode::omAlways, -50, false, TItemState::isRestored, TItemCause::icNone},
    };
    for (const TCase& c : cases) {
        const std::string what = std::to_string(static_cast<int>(c.Mode)) + " d=" + std::to_string(c.Diff);
        Put("a.txt", Data(10, 1));
        SetMTime(S("a.txt"), 1700000000);
        WriteText(D("a.txt"), "mine");
        SetMTime(D("a.txt"), 1700000000 - c.Diff);
        Fe.Files = {S("a.txt")};
        Fe.Overwrite = c.Mode;
        Fe.Dst = c.Dst;
        Fe.Items.clear();
        ASSERT_TRUE(Job.Start()) << what;
        ASSERT_EQ(Fe.Items.size(), 1u) << what;
        EXPECT_EQ(Fe.Items[0].State, c.State) << what;
        EXPECT_EQ(Fe.Items[0].Cause, c.Cause) << what;
        EXPECT_EQ(Fe.Items[0].Target, D("a.txt")) << what;
        if (c.Mode == TOverwriteMode::omOlder && c.State == TItemState::isKept) {
            EXPECT_EQ(Fe.Items[0].TimeDiff, c.Diff) << what;
        }
        EXPECT_EQ(ReadText(D("a.txt")) == "mine", c.State == TItemState::isKept) << what;
        EXPECT_EQ(Fe.Summary.Items.Kept, c.State == TItemState::isKept ? 1u : 0u) << what;
    }
}

// The password question carries its facts; each answer ends the item as it says.
TEST_F(ItemRecords, PasswordQuestionFactsAndAnswers) {
    if (!HavePeer("7z")) GTEST_SKIP() << "7z missing";
    const auto x = Data(2000, 3);
    WriteAll(Tmp / "x", x);
    MakeEnc(Tmp / "x", S("a.enc"), "pw");
    MakeGze(Tmp / "x", S("b.txt.gze"), "pw");
    MakeDir(Tmp / "z");
    WriteAll(Tmp / "z/m.txt", x);
    ASSERT_TRUE(PeerMake(Tmp / "z", "7z a -tzip -mem=AES256 -ppw -bd e.zip m.txt", "e.zip", S("e.zip")));
    MakeEnc(Tmp / "x", S("c.enc"), "pw");
    MakeEnc(Tmp / "x", S("d.enc"), "pw");

    Fe.Files = {S("a.enc"), S("b.txt.gze"), S("e.zip/m.txt"), S("c.enc"), S("d.enc")};
    // a.enc: Skip; b.txt.gze: the frontend has no password; the member: a wrong one, then the right
    // one, which then serves c.enc and d.enc without a question.
    Fe.Passwords = {{TPasswordResult::prSkip, ""},
                    {TPasswordResult::prSkip, "", TItemCause::icNoPassword},
                    {TPasswordResult::prOK, "wrong"},
                    {TPasswordResult::prOK, "pw"}};
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.PromptFacts.size(), 4u) << Fe.Dump();
    EXPECT_EQ(Fe.PromptFacts[0].Kind, TEncryptedKind::ekEncFile);
    EXPECT_EQ(Fe.PromptFacts[0].File, S("a.enc"));
    EXPECT_EQ(Fe.PromptFacts[1].Kind, TEncryptedKind::ekGzeFile);
    EXPECT_EQ(Fe.PromptFacts[2].Kind, TEncryptedKind::ekMember);
    EXPECT_EQ(Fe.PromptFacts[2].Archive, S("e.zip"));
    EXPECT_EQ(Fe.PromptFacts[2].Member, "m.txt");
    EXPECT_EQ(Fe.PromptFacts[2].File, S("e.zip/m.txt"));
    EXPECT_FALSE(Fe.PromptFacts[2].AfterWrongPassword);
    EXPECT_TRUE(Fe.PromptFacts[3].AfterWrongPassword);
    EXPECT_NE(Fe.PromptFacts[3].Prompt.find("is invalid! Please try again!"), std::string::npos);
    EXPECT_EQ(Fe.PromptFacts[0].Prompt, "To restore encrypted file:\r\n" + S("a.enc") + "\r\nrequires a password!");

    ASSERT_EQ(Fe.Items.size(), 5u) << Fe.Dump();
    EXPECT_EQ(Fe.Items[0].State, TItemState::isSkipped);
    EXPECT_EQ(Fe.Items[0].Cause, TItemCause::icUserSkip);
    EXPECT_EQ(Fe.Items[1].State, TItemState::isFailed);
    EXPECT_EQ(Fe.Items[1].Cause, TItemCause::icNoPassword);
    EXPECT_TRUE(Fe.Items[1].Encrypted);
    EXPECT_EQ(Fe.Items[2].State, TItemState::isRestored);
    EXPECT_EQ(Fe.Items[3].State, TItemState::isRestored);
    EXPECT_EQ(Fe.Items[4].State, TItemState::isRestored);
    // Neither Skip nor the frontend's own cause is an error of the window's summary.
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"3 files copied"});

    // Cancel: the item is skipped, and nothing after it is taken up.
    Fe.Items.clear();
    Fe.Files = {S("a.enc"), S("c.enc")};
    Fe.Passwords = {{TPasswordResult::prCancel, ""}};
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Items.size(), 1u);
    EXPECT_EQ(Fe.Items[0].State, TItemState::isSkipped);
    EXPECT_EQ(Fe.Items[0].Cause, TItemCause::icCancelled);
}

// Bytes of a large item reach the frontend, zip members included, and in mode From schedule too.
TEST_F(ItemRecords, BytesOfLargeItemsAndMembers) {
    if (!HavePeer("zip")) GTEST_SKIP() << "zip missing";
    const auto big = MakeData(3 * 1024 * 1024, 7);
    Put("big.bin", big);
    MakeDir(Tmp / "z");
    WriteAll(Tmp / "z/big.bin", big);
    ASSERT_TRUE(PeerMake(Tmp / "z", "zip -q big.zip big.bin", "big.zip", S("big.zip")));
    for (const std::string& source : {S("big.bin"), S("big.zip/big.bin")}) {
        ::unlink(D("big.bin").c_str());
        Fe.Files = {source};
        Fe.Bytes.clear();
        ASSERT_TRUE(Job.Start());
        ASSERT_GE(Fe.Bytes.size(), 2u) << source;
        for (size_t i = 1; i < Fe.Bytes.size(); ++i) EXPECT_GE(Fe.Bytes[i].first, Fe.Bytes[i - 1].first) << source;
        const int64_t size = static_cast<int64_t>(big.size());
        EXPECT_EQ(Fe.Bytes.back().first, size) << source;
        EXPECT_EQ(Fe.Bytes.back().second, size) << source;
        ASSERT_EQ(Fe.Items.size(), 1u);
        EXPECT_EQ(Fe.Items[0].Size, static_cast<int64_t>(big.size()));
        Fe.Items.clear();
    }
    // Mode From schedule keeps its bar for the run and still tells the bytes.
    Fe.Mode = TRestoreMode::rmSchedule;
    Fe.Folder = Tmp / "sched";
    Fe.Target = Tmp / "out";
    MakeDir(Tmp / "sched/BD1");
    WriteAll(Tmp / "sched/BD1/big.bin", big);
    SetMTime(Tmp / "sched/BD1/big.bin", 1709251200);  // 2024-03-01
    Fe.Day = {2024, 3, 1};
    Fe.Bytes.clear();
    Fe.ProgressValues.clear();
    ASSERT_TRUE(Job.Start());
    EXPECT_FALSE(Fe.Bytes.empty()) << Fe.Dump();
    EXPECT_EQ(Fe.ProgressValues, (std::vector<int>{0, 100}));
}

// Mode From schedule: a base folder that is not there says so beside "No files found!"; a
// candidate whose header cannot be read is a failure with the code the summary lists.
TEST_F(ItemRecords, ScheduleBaseAndHeaderFailures) {
    Fe.Mode = TRestoreMode::rmSchedule;
    Fe.Folder = Tmp / "nobase";
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Items.size(), 1u);
    EXPECT_EQ(Fe.Items[0].Cause, TItemCause::icNotFound);
    ASSERT_EQ(Fe.ErrorFacts.size(), 1u);
    EXPECT_EQ(Fe.ErrorFacts[0].Id, TMessageId::miNoFilesFound);

    Fe.Folder = Tmp / "sched";
    MakeDir(Tmp / "sched/BD1");
    WriteText(Tmp / "sched/BD1/bad.gz", "no gzip");
    SetMTime(Tmp / "sched/BD1/bad.gz", 1709251200);
    Fe.Day = {2024, 3, 1};
    Fe.Items.clear();
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Items.size(), 1u);
    EXPECT_EQ(Fe.Items[0].Cause, TItemCause::icGzipHeader);
    EXPECT_EQ(Fe.Items[0].Code, sevInfo + rcReadFailed + opGzip);
    ASSERT_EQ(Fe.QuestionFacts.size(), 1u);
    EXPECT_EQ(Fe.QuestionFacts[0].Id, TMessageId::miStartSchedule);
    EXPECT_EQ(Fe.QuestionFacts[0].Count, 1u);
    EXPECT_EQ(Fe.SummaryInfo, "0 of 1 files copied (0 B of 0 B) - 1 errors");
}
