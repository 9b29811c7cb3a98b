// The building blocks on their own: path split, overwrite decision, candidate list, day limit,
// masks, progress, password forms.
#include <gtest/gtest.h>

#include <string>

#include "RestoreTestUtil.h"
#include "core/FileAttr.h"
#include "core/TargetDir.h"
#include "restore/Overwrite.h"
#include "restore/PasswordBytes.h"
#include "restore/RestoreFs.h"
#include "restore/ScheduleScan.h"
#include "restore/ZipPath.h"

using namespace qv;
using namespace qvtest;

// Checks small pieces of the restore directly, mostly with tables of inputs and expected results.
// Path splitting and the time comparison work on plain values, while the overwrite decision runs
// against a real temporary folder because it depends on what is already there. The candidate list,
// the password and the progress are driven by sequences of calls in which each expectation rests
// on the calls before it, so those calls can't be reordered freely.
TEST(SplitZipPath, Examples) {
    struct {
        const char* in;
        bool found;
        const char* archive;
        const char* member;
    } cases[] = {
        {"/b/arch.zip/sub/a.txt", true, "/b/arch.zip", "sub/a.txt"},
        {"/b/arch.zip", true, "/b/arch.zip", ""},
        {"/b/arch.zip/", true, "/b/arch.zip", ""},
        {"/b/ARCH.ZIP/x", true, "/b/ARCH.ZIP", "x"},
        {"/b/sub/a.txt", false, "/b/sub/a.txt", ""},
        {"/b/a.zip/c.zip/d", true, "/b/a.zip/c.zip", "d"},
        {"/b/x.zipper/d", false, "/b/x.zipper/d", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // Both strings are changed in place; "junk" shows that member is emptied even when no
        // archive is found.
        std::string path = c.in, member = "junk";
        EXPECT_EQ(SplitZipPath(path, member), c.found) << c.in;
        EXPECT_EQ(path, c.archive) << c.in;
        EXPECT_EQ(member, c.member) << c.in;
    }
}

TEST(SplitZipPath, FolderNamedZipOnDiskIsAFolder) {
    TempDir t;
    MakeDir(t / "photos.zip/sub");
    std::string path = t / "photos.zip/sub/a.txt", member;
    EXPECT_TRUE(SplitZipPath(path, member));  // the pure text form finds it
    // The call above has cut path back to the archive, so it is set again for the second form.
    path = t / "photos.zip/sub/a.txt";
    EXPECT_FALSE(SplitZipPathOnDisk(path, member));
    EXPECT_EQ(path, t / "photos.zip/sub/a.txt");
}

// Without dst a source must be newer by more than delta: with delta 2, d=2 is refused and d=3
// written. With dst a difference within delta of one hour counts as equal too, so 3598 to 3602 are
// refused while 3597 and 3603 are written. A wide delta joins both ranges: with 7200 the first
// written value lies above 3600 + 7200 = 10800.
TEST(Overwrite, OnlyOlderDecisionTable) {
    struct {
        int32_t d;
        int32_t delta;
        bool dst;
        bool written;
    } cases[] = {
        {0, 2, false, false},    {2, 2, false, false},    {3, 2, false, true},     {-100, 2, false, false},
        {-3600, 2, true, false}, {3600, 2, true, false},  {3602, 2, true, false},  {3603, 2, true, true},
        {3598, 2, true, false},  {3597, 2, true, true},   {3, 2, true, true},      {3600, 2, false, true},
        {7200, 7200, true, false}, {7201, 7200, true, false}, {10801, 7200, true, true},
    };
    const int32_t target = 1700000000;
    for (const auto& c : cases)
        EXPECT_EQ(NewerThanTarget(target + c.d, target, c.delta, c.dst), c.written)
            << "d=" << c.d << " delta=" << c.delta << " dst=" << c.dst;
    // 32-bit wrap: a source time far beyond the target wraps to a negative difference.
    EXPECT_FALSE(NewerThanTarget(INT32_MAX, -10, 2, false));
}

TEST(Overwrite, ModesAgainstRealTargets) {
    TempDir t;
    WriteText(t / "old.txt", "x");
    SetMTime(t / "old.txt", 1700000000);
    int err = 0;
    auto dir = TTargetDir::Open(t.Path(), err);
    // dir is dereferenced from here on, so a failed open has to end the test.
    ASSERT_TRUE(dir);
    TOverwriteOptions o;
    o.Mode = TOverwriteMode::omNever;
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 1800000000));
    // A name that is not in the target is allowed even with omNever and a source time of 0.
    EXPECT_TRUE(CanOverwrite(o, *dir, "new.txt", 0));
    o.Mode = TOverwriteMode::omOlder;
    EXPECT_TRUE(CanOverwrite(o, *dir, "new.txt", 0));
    // The tolerance comes from the untouched defaults of the options: two seconds newer is still
    // refused, three are enough.
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 1700000002));
    EXPECT_TRUE(CanOverwrite(o, *dir, "old.txt", 1700000003));
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 1600000000));
    // Read-only target: the decision never changes it, with or without Protected (the worker
    // replaces it only once the new file is complete).
    chmod((t / "old.txt").c_str(), 0444);
    o.Mode = TOverwriteMode::omAlways;
    EXPECT_TRUE(CanOverwrite(o, *dir, "old.txt", 0));
    EXPECT_TRUE(dir->GetAttr("old.txt") & faReadOnly);
    o.Mode = TOverwriteMode::omNever;
    o.Protected = true;
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 0));
    EXPECT_TRUE(dir->GetAttr("old.txt") & faReadOnly);
    o.Mode = TOverwriteMode::omAlways;
    EXPECT_TRUE(CanOverwrite(o, *dir, "old.txt", 0));
    EXPECT_TRUE(dir->GetAttr("old.txt") & faReadOnly);
    // The content is checked last, after all decisions, to show that none of them touched the
    // file.
    EXPECT_EQ(ReadText(t / "old.txt"), "x");
}

TEST(CandidateList, NewestCopyOrderAndSpelling) {
    TCandidateList list;
    const uint32_t a = list.AddStartFolder("/b/set1/");
    const uint32_t b = list.AddStartFolder("/b/set2/");
    list.Offer("x/One.txt", a, 100);
    list.Offer("two.txt", a, 100);
    list.Offer("X/ONE.TXT", b, 100);  // equal time: the first copy stays
    EXPECT_EQ(list.FullPath(0), "/b/set1/x/One.txt");
    list.Offer("x/one.TXT", b, 200);  // newer: taken with its spelling
    list.Offer("two.txt", b, 50);     // older: ignored
    ASSERT_EQ(list.Count(), 2u);
    // A newer copy replaces the entry in place: index 0 stays, while key, start folder and time
    // change. The order is therefore that of the first offers.
    EXPECT_EQ(list.Key(0), "x/one.TXT");
    EXPECT_EQ(list.FullPath(0), "/b/set2/x/one.TXT");
    EXPECT_EQ(list.TimeStamp(0), 200u);
    EXPECT_EQ(list.FullPath(1), "/b/set1/two.txt");
    // Unsigned comparison: a time at or beyond 2^31 is newer than any earlier one.
    list.Offer("two.txt", b, 0x90000000u);
    // Read as a signed number, 0x90000000 would be negative and lose against the stored 100.
    EXPECT_EQ(list.FullPath(1), "/b/set2/two.txt");
    EXPECT_EQ(list.Find("TWO.TXT"), 1);
    EXPECT_EQ(list.Find("three"), -1);
}

TEST(CandidateList, ManyKeysKeepOrderAndStaySmall) {
    TCandidateList list;
    const uint32_t s = list.AddStartFolder("/base/set/");
    const int n = 200000;
    for (int i = 0; i < n; ++i) list.Offer("dir" + std::to_string(i % 1000) + "/file" + std::to_string(i), s, 1);
    // Each seventh key comes again in upper case with a newer time. It must land on its old entry,
    // so the count stays at 200000 and only the time becomes 2.
    for (int i = 0; i < n; i += 7) list.Offer("DIR" + std::to_string(i % 1000) + "/FILE" + std::to_string(i), s, 2);
    ASSERT_EQ(list.Count(), static_cast<size_t>(n));
    // 997 is no multiple of 7, so the samples meet both kinds: index 0 has time 2, index 997 keeps
    // time 1.
    for (int i = 0; i < n; i += 997) {
        EXPECT_EQ(list.Find("dir" + std::to_string(i % 1000) + "/file" + std::to_string(i)), i);
        EXPECT_EQ(list.TimeStamp(i), i % 7 == 0 ? 2u : 1u);
    }
    // For 200000 keys this allows less than 20,000,000 bytes in total.
    EXPECT_LT(list.MemoryUsed() / n, 100u);
}

TEST(DayLimit, StartOfNextUtcDay) {
    // The result is the first second that no longer belongs to the day, hence 86400 for the first
    // day of 1970. The other dates cross a leap day and the end of a year.
    EXPECT_EQ(DayLimit(1970, 1, 1), 86400u);
    EXPECT_EQ(DayLimit(2024, 2, 28), 1709164800u);  // 2024-02-29 00:00 UTC
    EXPECT_EQ(DayLimit(2024, 12, 31), 1735689600u); // 2025-01-01 00:00 UTC
}

TEST(MatchMask, Wildcards) {
    EXPECT_TRUE(rfs::MatchMask("BD1", "BD*"));
    EXPECT_TRUE(rfs::MatchMask("bd_2024", "BD*"));
    EXPECT_FALSE(rfs::MatchMask("XBD", "BD*"));
    // "*.*" also takes names without a dot, and "name.*" below takes the bare "name".
    EXPECT_TRUE(rfs::MatchMask("anything", "*.*"));
    EXPECT_TRUE(rfs::MatchMask("LwE", "lwe"));
    EXPECT_FALSE(rfs::MatchMask("LwEx", "LwE"));
    EXPECT_TRUE(rfs::MatchMask("C1", "C?"));
    EXPECT_TRUE(rfs::MatchMask("name", "name.*"));
}

TEST(RunPassword, CodePageFormFirstThenUtf8) {
    TRunPassword p;
    p.SetTyped(TSecretBytes("p\xC3\xA4ss"));  // "päss" typed
    // The typed bytes are UTF-8, where ä is C3 A4; the form tried first holds it as the single
    // byte E4.
    EXPECT_EQ(p.Bytes().Bytes(), "p\xE4ss");   // Windows-1252
    EXPECT_TRUE(p.TryOtherForm());
    EXPECT_EQ(p.Bytes().Bytes(), "p\xC3\xA4ss");
    // An item gets one switch; a second would only return to the form already tried.
    EXPECT_FALSE(p.TryOtherForm());
    p.BeginItem();
    EXPECT_TRUE(p.TryOtherForm());  // a new file may go back to the other form
    p.SetTyped(TSecretBytes("plain"));
    EXPECT_FALSE(p.TryOtherForm());  // ASCII: both forms are the same
    p.Clear();
    EXPECT_TRUE(p.Empty());
}

TEST(ShowProgress, TotalThenCountsRoundedAndClamped) {
    TFakeFrontend fe;
    TRestoreJob job(fe);
    // A negative count sets the total, here 200, and shows 0. Later counts appear as a percentage
    // of it: 100 of 200 gives 50, and 500 is held at 100.
    job.ShowProgress(acCopy, -200, false);
    job.ShowProgress(acCopy, 1, false);    // 0.5 -> 0 (ties to even)
    job.ShowProgress(acCopy, 3, false);    // 1.5 -> 2
    job.ShowProgress(acCopy, 100, false);  // 50
    job.ShowProgress(acCopy, 500, false);  // 250 -> shown full
    EXPECT_EQ(fe.ProgressValues, (std::vector<int>{0, 0, 2, 50, 100}));
}
