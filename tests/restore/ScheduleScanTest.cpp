// The candidate list of a restore from scheduled backups and the limit of the reference day.
#include <gtest/gtest.h>

#include <string>

#include "restore/ScheduleScan.h"

using namespace qv;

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
    EXPECT_EQ(list.Key(0), "x/one.TXT");
    EXPECT_EQ(list.FullPath(0), "/b/set2/x/one.TXT");
    EXPECT_EQ(list.TimeStamp(0), 200u);
    EXPECT_EQ(list.FullPath(1), "/b/set1/two.txt");
    // Unsigned comparison: a time at or beyond 2^31 is newer than any earlier one.
    list.Offer("two.txt", b, 0x90000000u);
    EXPECT_EQ(list.FullPath(1), "/b/set2/two.txt");
    EXPECT_EQ(list.Find("TWO.TXT"), 1);
    EXPECT_EQ(list.Find("three"), -1);
}

TEST(CandidateList, ManyKeysKeepOrderAndStaySmall) {
    TCandidateList list;
    const uint32_t s = list.AddStartFolder("/base/set/");
    const int n = 200000;
    for (int i = 0; i < n; ++i) list.Offer("dir" + std::to_string(i % 1000) + "/file" + std::to_string(i), s, 1);
    for (int i = 0; i < n; i += 7) list.Offer("DIR" + std::to_string(i % 1000) + "/FILE" + std::to_string(i), s, 2);
    ASSERT_EQ(list.Count(), static_cast<size_t>(n));
    for (int i = 0; i < n; i += 997) {
        EXPECT_EQ(list.Find("dir" + std::to_string(i % 1000) + "/file" + std::to_string(i)), i);
        EXPECT_EQ(list.TimeStamp(i), i % 7 == 0 ? 2u : 1u);
    }
    EXPECT_LT(list.MemoryUsed() / n, 100u);
}

TEST(DayLimit, StartOfNextUtcDay) {
    EXPECT_EQ(DayLimit(1970, 1, 1), 86400u);
    EXPECT_EQ(DayLimit(2024, 2, 28), 1709164800u);  // 2024-02-29 00:00 UTC
    EXPECT_EQ(DayLimit(2024, 12, 31), 1735689600u); // 2025-01-01 00:00 UTC
}
