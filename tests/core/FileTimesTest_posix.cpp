/*
 * Checks the conversions between file times (100 ns ticks since 1601), Unix seconds, day-number
 * dates and packed DOS times, then the reading and stamping of real entries in temporary folders.
 * Expected values are largely built with At() from the fixed instant Noon; where the present
 * matters, it is passed in or compared with a clock reading taken nearby. DOS times are local
 * times, so the tests that compare the resulting instants set TZ through TZone, which changes the
 * whole process while the object lives.
 */
#include "core/FileTimes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "core/DeepPath.h"
#include "core/FileStream.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

namespace {

constexpr TFileTime TicksPerSecond = 10000000;
// 2024-03-01 12:00:00 UTC.
constexpr int64_t Noon = 1709294400;

TFileTime At(int64_t unixSeconds, uint32_t ns = 0) { return UnixToFileTime(unixSeconds, ns); }

// Sets TZ for the test and restores the old value afterwards.
class TZone {
public:
    explicit TZone(const char* tz) {
        const char* old = std::getenv("TZ");
        FHad = old != nullptr;
        // Copied before setenv, because the pointer from getenv may not outlive a change of the
        // variable.
        if (old) FOld = old;
        setenv("TZ", tz, 1);
        // localtime_r need not look at a changed TZ by itself, so the C library's zone data is
        // refreshed here and again after the restore.
        tzset();
    }
    ~TZone() {
        if (FHad) setenv("TZ", FOld.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from an empty one: unset means the system's own zone, so restoring it as
    // an empty string would leave later tests in another zone.
    bool FHad = false;
    std::string FOld;
};

// Packs the fields without checking them, so bad dates can be built on purpose: month 13, hour 24,
// minute 60 and second 60 (stored as 30) still fit their bit fields and don't spill into a
// neighbour. The year must be 1980 or later, and an odd second loses its last unit.
uint32_t Dos(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2);
}

}  // namespace

TEST(FileTimes, Conversions) {
    // Tick 0 lies 11644473600 seconds before 1970. The result is an unsigned 32-bit value, so it
    // wraps: 3 * 4294967296 - 11644473600 = 1240428288.
    EXPECT_EQ(FileTimeToUnix(0), 1240428288u);
    // 1601-01-01 is 134774 days before 1970-01-01, which is day 25569, and 25569 - 134774 =
    // -109205.
    EXPECT_DOUBLE_EQ(FileTimeToDT(0), -109205.0);
    EXPECT_EQ(FileTimeToUnix(At(Noon)), static_cast<uint32_t>(Noon));
    // Seconds are rounded to the nearest, not cut: .6 goes up and .4 goes down.
    EXPECT_EQ(FileTimeToUnix(At(Noon, 600000000)), static_cast<uint32_t>(Noon + 1));
    EXPECT_EQ(FileTimeToUnix(At(Noon, 400000000)), static_cast<uint32_t>(Noon));
    EXPECT_DOUBLE_EQ(FileTimeToDT(At(0)), 25569.0);
    EXPECT_EQ(DateToUnixSeconds(25569.0), 0);
    EXPECT_EQ(DateToUnixSeconds(25570.5), 86400 + 43200);
    EXPECT_EQ(DateToUnixSeconds(0.0), -2209161600LL);
    // Beyond year 9999 and beyond the signed range the conversion fails with 0.0.
    EXPECT_DOUBLE_EQ(FileTimeToDT(0xFFFFFFFFFFFFFFFFULL), 0.0);
    // Day 3067671 after 1601 is date 3067671 - 109205 = 2958466, the first day of year 10000. One
    // day less is still converted.
    EXPECT_DOUBLE_EQ(FileTimeToDT(3067671ULL * 864000000000ULL), 0.0);
    EXPECT_GT(FileTimeToDT(3067670ULL * 864000000000ULL), 2958464.0);
    // Round trip at millisecond resolution.
    TFileTime t = At(Noon, 123000000);
    EXPECT_EQ(DTToFileTime(FileTimeToDT(t)), t);
    EXPECT_EQ(DTToFileTime(-109205.0), 0u);
    // Dates before 1601 have no tick value and end at 0 instead of wrapping to a huge one.
    EXPECT_EQ(DTToFileTime(-200000.0), 0u);
    EXPECT_EQ(DTToFileTime(25569.0), At(0));
    int64_t s;
    uint32_t ns;
    // Before 1970 the seconds are rounded towards the past, so the nanoseconds stay positive: -5 s
    // and 250 ns come back as -5 and 200, not as -4 and a negative rest.
    FileTimeToUnixNs(At(-5, 250), s, ns);
    EXPECT_EQ(s, -5);
    EXPECT_EQ(ns, 200u);  // file times carry 100 ns
    FileTimeToUnixNs(At(Noon, 999999900), s, ns);
    EXPECT_EQ(s, Noon);
    EXPECT_EQ(ns, 999999900u);
}

// The current time is an argument here, so the limit of one day can be tested exactly on its edge.
TEST(FileTimes, TimesToWriteRules) {
    const TFileTime now = At(Noon);
    TFileTimes invalid;
    TFileTimes w = TimesToWrite(invalid, true, now);
    EXPECT_TRUE(w.Valid);
    EXPECT_EQ(w.CreationTime, now);
    EXPECT_EQ(w.LastAccessTime, now);
    EXPECT_EQ(w.LastWriteTime, now);

    // The fields are Valid, creation, access and write time in that order, so each of the three
    // times tests another distance from now.
    TFileTimes future{true, now + 2 * 86400 * TicksPerSecond, now + 23 * 3600 * TicksPerSecond,
                      now + 86400 * TicksPerSecond};
    w = TimesToWrite(future, true, now);
    EXPECT_EQ(w.CreationTime, now);                                   // two days ahead
    EXPECT_EQ(w.LastAccessTime, now + 23 * 3600 * TicksPerSecond);    // 23 hours stays
    EXPECT_EQ(w.LastWriteTime, now + 86400 * TicksPerSecond);         // exactly one day stays
    EXPECT_EQ(TimesToWrite(future, false, now).CreationTime, future.CreationTime);

    // Beyond the year 9999 (no date value there): in the future all the same.
    const TFileTime year12000 = UnixToFileTime(316592985600LL, 0);
    // All bits set is also the largest value a tick count can have, so a comparison that goes
    // through signed numbers or a date value would take it for a past time.
    const TFileTime largest = ~TFileTime{0};
    TFileTimes far{true, year12000, largest, now};
    w = TimesToWrite(far, true, now);
    EXPECT_EQ(w.CreationTime, now);
    EXPECT_EQ(w.LastAccessTime, now);
    EXPECT_EQ(w.LastWriteTime, now);
}

TEST(FileTimes, DosTimes) {
    TFileTime local;
    ASSERT_TRUE(DosTimeToLocalFileTime(Dos(2024, 3, 1, 12, 0, 58), local));
    // 58 is the last second a DOS time can hold (29 * 2). The local file time is the clock reading
    // taken as if it were UTC, hence no time zone is needed up to here.
    EXPECT_EQ(local, At(Noon + 58));
    EXPECT_TRUE(DosTimeToLocalFileTime(Dos(2024, 2, 29, 0, 0, 0), local));
    EXPECT_FALSE(DosTimeToLocalFileTime(Dos(2023, 2, 29, 0, 0, 0), local));
    EXPECT_FALSE(DosTimeToLocalFileTime(Dos(2024, 13, 1, 0, 0, 0), local));
    EXPECT_FALSE(DosTimeToLocalFileTime(Dos(2024, 0, 1, 0, 0, 0), local));
    EXPECT_FALSE(DosTimeToLocalFileTime(Dos(2024, 1, 0, 0, 0, 0), local));
    EXPECT_FALSE(DosTimeToLocalFileTime(Dos(2024, 1, 1, 24, 0, 0), local));
    EXPECT_FALSE(DosTimeToLocalFileTime(Dos(2024, 1, 1, 0, 60, 0), local));
    EXPECT_FALSE(DosTimeToLocalFileTime(Dos(2024, 1, 1, 0, 0, 60), local));
    // Zero has month 0 and day 0, so it is no valid date, and the conversion answers 0.
    EXPECT_EQ(DosTimeToUnix(0), 0u);

    {
        TZone utc("UTC0");
        EXPECT_EQ(DosTimeToUnix(Dos(2024, 3, 1, 12, 0, 0)), static_cast<uint32_t>(Noon));
    }
    {
        // A zone without summer time: the offset is the same at every date.
        TZone plus3("<+03>-3");
        // POSIX counts offsets west of Greenwich as positive, so "-3" means three hours ahead of
        // UTC, and 12:00 there is 09:00 UTC.
        EXPECT_EQ(DosTimeToUnix(Dos(2024, 3, 1, 12, 0, 0)), static_cast<uint32_t>(Noon - 3 * 3600));
        EXPECT_EQ(DosTimeToUnix(Dos(2024, 8, 1, 12, 0, 0)), static_cast<uint32_t>(1722513600 - 3 * 3600));
    }
    {
        // With summer time the offset in force now applies to winter and summer dates alike.
        TZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
        time_t now = time(nullptr);
        struct tm tmNow;
        localtime_r(&now, &tmNow);
        // Taken from the running clock, as the expected values depend on the season of the test
        // run: 3600 in winter, 7200 in summer. Run in summer, 12:00 on 15 January gives 10:00 UTC.
        const int64_t offset = tmNow.tm_gmtoff;
        EXPECT_EQ(DosTimeToUnix(Dos(2024, 1, 15, 12, 0, 0)), static_cast<uint32_t>(1705320000 - offset));
        EXPECT_EQ(DosTimeToUnix(Dos(2024, 7, 15, 12, 0, 0)), static_cast<uint32_t>(1721044800 - offset));
    }
}

TEST(FileTimes, ReadEntries) {
    TempDir tmp;
    qvtest::WriteText(tmp / "f", "x");
    ASSERT_EQ(mkdir((tmp / "d").c_str(), 0755), 0);
    // utimensat takes the access time first and the write time second.
    struct timespec ts[2] = {{Noon - 100, 0}, {Noon, 600000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "f").c_str(), ts, 0), 0);

    EXPECT_EQ(GetFileWriteTime(tmp / "f"), At(Noon, 600000000));
    EXPECT_EQ(FileTimeToUnix(GetFileWriteTime(tmp / "f")), static_cast<uint32_t>(Noon + 1));
    EXPECT_EQ(GetFileWriteTime(tmp / "d"), 0u);
    EXPECT_EQ(GetFileWriteTime(tmp / "missing"), 0u);
    // A missing file's time of 0 goes through the same wrap as in Conversions, so callers see this
    // number and not 0.
    EXPECT_EQ(FileTimeToUnix(GetFileWriteTime(tmp / "missing")), 1240428288u);

    TFileTimes t;
    GetFileTimes(tmp / "f", false, t);
    EXPECT_TRUE(t.Valid);
    EXPECT_EQ(t.LastAccessTime, At(Noon - 100));
    EXPECT_EQ(t.LastWriteTime, At(Noon, 600000000));
    EXPECT_NE(t.CreationTime, 0u);
    // The record still holds the file's times from the call before, so this also shows that a
    // refused folder clears it.
    GetEntryTimes(tmp / "d", false, false, t);
    EXPECT_FALSE(t.Valid);
    EXPECT_EQ(t.LastWriteTime, 0u);
    GetEntryTimes(tmp / "d", true, false, t);
    EXPECT_TRUE(t.Valid);
    GetFileTimes(tmp / "missing", false, t);
    EXPECT_FALSE(t.Valid);

    // A link counts by its target only when asked to follow it.
    ASSERT_EQ(symlink((tmp / "d").c_str(), (tmp / "ld").c_str()), 0);
    GetEntryTimes(tmp / "ld", true, true, t);
    EXPECT_TRUE(t.Valid);
    GetEntryTimes(tmp / "ld", true, false, t);
    EXPECT_FALSE(t.Valid);
}

// The three flags of SetFileTimes are, in order: pull future times back to now, set the access
// time as well as the write time, and follow links.
TEST(FileTimes, SetTimes) {
    TempDir tmp;
    const std::string f = tmp / "f";
    qvtest::WriteText(f, "x");
    // 100 and 700 ns are one and seven ticks, so a loss of precision on the way to the disk and
    // back would show.
    const TFileTime a = At(Noon - 5000, 100), w = At(Noon, 700);
    TFileTimes times{true, At(Noon - 9000), a, w};

    EXPECT_EQ(SetFileTimes(f, times, true, true, false), 0);
    TFileTimes back;
    GetFileTimes(f, false, back);
    EXPECT_EQ(back.LastWriteTime, w);
    EXPECT_EQ(back.LastAccessTime, a);

    // Without set-all only the last write time changes.
    TFileTimes other{true, 0, At(Noon - 1), At(Noon - 2)};
    EXPECT_EQ(SetFileTimes(f, other, false, false, false), 0);
    GetFileTimes(f, false, back);
    EXPECT_EQ(back.LastWriteTime, At(Noon - 2));
    EXPECT_EQ(back.LastAccessTime, a);

    // An invalid record stamps now, also without set-all.
    const TFileTime before = FileTimeNow();
    EXPECT_EQ(SetFileTimes(f, TFileTimes{}, true, false, false), 0);
    GetFileTimes(f, false, back);
    EXPECT_GE(back.LastWriteTime, before);
    EXPECT_LE(back.LastWriteTime, FileTimeNow());

    // Check-future: two days ahead becomes now, 23 hours ahead stays.
    const TFileTime now = FileTimeNow();
    TFileTimes ahead{true, 0, now + 2 * 86400 * TicksPerSecond, now + 23 * 3600 * TicksPerSecond};
    EXPECT_EQ(SetFileTimes(f, ahead, true, true, false), 0);
    GetFileTimes(f, false, back);
    EXPECT_EQ(back.LastWriteTime, ahead.LastWriteTime);
    // The call reads the clock itself, a little after the reading above, so the stamp is checked
    // against a bound of one minute and not for equality.
    EXPECT_LT(back.LastAccessTime, now + 60 * TicksPerSecond);

    // A folder can be stamped; a missing entry gives its errno.
    EXPECT_EQ(SetFileTimes(tmp.Path(), times, false, false, false), 0);
    EXPECT_EQ(GetFileWriteTime(tmp.Path()), 0u);  // a folder: no file write time
    EXPECT_EQ(SetFileTimes(tmp / "missing", times, false, false, false), ENOENT);

    // Links: stamped themselves unless followed.
    ASSERT_EQ(symlink(f.c_str(), (tmp / "l").c_str()), 0);
    TFileTimes old{true, 0, At(1000000000), At(1000000000)};
    EXPECT_EQ(SetFileTimes(tmp / "l", old, false, true, false), 0);
    EXPECT_EQ(GetFileWriteTime(tmp / "l"), At(1000000000));
    // The file still has the time 23 hours ahead from the step above, so an equal value could only
    // come from stamping the target.
    EXPECT_NE(GetFileWriteTime(f), At(1000000000));
    EXPECT_EQ(SetFileTimes(tmp / "l", old, false, true, true), 0);
    EXPECT_EQ(GetFileWriteTime(f), At(1000000000));
}

TEST(FileTimes, SetDosTime) {
    // Pins local time to UTC, so that the packed fields and At() name the same instant.
    TZone utc("UTC0");
    TempDir tmp;
    const std::string f = tmp / "f";
    qvtest::WriteText(f, "x");
    EXPECT_EQ(SetFileDosTime(f, Dos(2024, 3, 1, 12, 0, 10), false), 0);
    EXPECT_EQ(GetFileWriteTime(f), At(Noon + 10));
    EXPECT_EQ(SetFileDosTime(f, Dos(2024, 2, 30, 12, 0, 10), false), EINVAL);
    EXPECT_EQ(SetFileDosTime(tmp / "missing", Dos(2024, 3, 1, 12, 0, 10), false), ENOENT);
    // Followed through a link to its target.
    ASSERT_EQ(symlink("f", (tmp / "l").c_str()), 0);
    EXPECT_EQ(SetFileDosTime(tmp / "l", Dos(2020, 1, 1, 0, 0, 0), true), 0);
    EXPECT_EQ(GetFileWriteTime(f), At(1577836800));
}

TEST(FileTimes, DeepPath) {
    TempDir tmp;
    std::string deep = qvtest::MakeDeepFolders(tmp.Path(), 5000) + "/f";
    TFileTimes times{true, 0, At(Noon), At(Noon, 500)};
    // ENOENT and not ENAMETOOLONG: the call must get through all the folders and miss only the
    // last name.
    EXPECT_EQ(SetFileTimes(deep, times, false, true, false), ENOENT);
    int err = 0;
    // The stream is a temporary, destroyed at the end of this statement, before the times are set.
    ASSERT_TRUE(TFileStream::Create(deep, err)) << err;
    EXPECT_EQ(SetFileTimes(deep, times, false, true, false), 0);
    EXPECT_EQ(GetFileWriteTime(deep), At(Noon, 500));
    TFileTimes back;
    GetFileTimes(deep, false, back);
    EXPECT_TRUE(back.Valid);
    EXPECT_EQ(back.LastAccessTime, At(Noon));
    EXPECT_EQ(SetFileDosTime(deep, Dos(2024, 3, 1, 12, 0, 0), false), 0);
}
