/*
 * Converts between four notations of a moment: 100-nanosecond ticks since 1601 (TFileTime), days
 * since 1899-12-30 as a double (TDateTime), Unix seconds and packed DOS date and time. Conversions
 * through TDateTime keep milliseconds at best, while UnixToFileTime and FileTimeToUnixNs stay in
 * integers and keep whole ticks. Out-of-range input yields 0 or false rather than an error code,
 * and no state is shared between calls.
 */
#include "core/FileTimes.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

namespace {

constexpr int64_t TicksPerMs = 10000;
constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t MsPerDay = 86400000;
constexpr int64_t DaysTo1899 = 109205;       // 1601-01-01 .. 1899-12-30
constexpr int64_t DaysTo10000 = 3067671;     // 1601-01-01 .. 10000-01-01
constexpr int64_t SecondsTo1970 = 11644473600;  // 1601-01-01 .. 1970-01-01
constexpr double UnixDateDelta = 25569.0;    // TDateTime of 1970-01-01

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

// Counts days from 1970-01-01. The year is taken to start in March, so the leap day falls at its
// end and month lengths follow one formula. 1970-01-01 becomes year 1969 with era 4, yoe 369, doy
// 306 and doe 135080; 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

TDateTime FileTimeToDT(TFileTime fileTime) {
    if (fileTime > static_cast<TFileTime>(std::numeric_limits<int64_t>::max())) return 0.0;
    const int64_t ms = static_cast<int64_t>(fileTime) / TicksPerMs;
    const int64_t days = ms / MsPerDay;
    if (days >= DaysTo10000) return 0.0;
    return static_cast<double>(days - DaysTo1899) + static_cast<double>(ms % MsPerDay) / MsPerDay;
}

TFileTime DTToFileTime(TDateTime value) {
    // NaN and infinities must go first, as the range check lets NaN through to llround.
    if (!std::isfinite(value)) return 0;
    const double days = value + static_cast<double>(DaysTo1899);
    if (days < 0.0 || days >= static_cast<double>(DaysTo10000)) return 0;
    const int64_t ms = std::llround(days * static_cast<double>(MsPerDay));
    return static_cast<TFileTime>(ms) * TicksPerMs;
}

int64_t DateToUnixSeconds(TDateTime value) {
    // Rounds instead of truncating: most seconds have no exact binary fraction of a day, so a
    // value slightly low would lose one.
    return static_cast<int64_t>(std::nearbyint((value - UnixDateDelta) * 86400.0));
}

uint32_t FileTimeToUnix(TFileTime fileTime) {
    return static_cast<uint32_t>(DateToUnixSeconds(FileTimeToDT(fileTime)));
}

TFileTime UnixToFileTime(int64_t seconds, uint32_t nanoseconds) {
    if (seconds < -SecondsTo1970) return 0;
    // Both bounds are tested before the multiplication, which could otherwise overflow int64_t.
    if (seconds > (std::numeric_limits<int64_t>::max() / TicksPerSecond) - SecondsTo1970) return 0;
    return static_cast<TFileTime>((seconds + SecondsTo1970) * TicksPerSecond + nanoseconds / 100);
}

void FileTimeToUnixNs(TFileTime fileTime, int64_t& seconds, uint32_t& nanoseconds) {
    const TFileTime ticks1970 = static_cast<TFileTime>(SecondsTo1970) * TicksPerSecond;
    if (fileTime >= ticks1970) {
        const TFileTime t = fileTime - ticks1970;
        seconds = static_cast<int64_t>(t / TicksPerSecond);
        nanoseconds = static_cast<uint32_t>(t % TicksPerSecond) * 100;
    } else {
        // Before 1970: floor division so the nanoseconds stay non-negative.
        const int64_t t = -static_cast<int64_t>(ticks1970 - fileTime);
        int64_t s = t / TicksPerSecond;
        int64_t r = t % TicksPerSecond;
        // Division truncates toward zero, so one tick before 1970 gives s = 0, r = -1, corrected
        // here to -1 s and 999999900 ns.
        if (r < 0) {
            --s;
            r += TicksPerSecond;
        }
        seconds = s;
        nanoseconds = static_cast<uint32_t>(r) * 100;
    }
}

TFileTimes TimesToWrite(const TFileTimes& times, bool checkFuture, TFileTime now) {
    TFileTimes out = times;
    out.Valid = true;
    if (!times.Valid) {
        out.CreationTime = out.LastAccessTime = out.LastWriteTime = now;
        return out;
    }
    if (checkFuture) {
        // Compared as file times: a time beyond the year 9999 has no date value, and is in the future too.
        const TFileTime limit = now + static_cast<TFileTime>(MsPerDay) * TicksPerMs;
        // Each time is judged alone; up to one day ahead of now is kept.
        for (TFileTime* t : {&out.CreationTime, &out.LastAccessTime, &out.LastWriteTime})
            if (*t > limit) *t = now;
    }
    return out;
}

bool DosTimeToLocalFileTime(uint32_t dosTime, TFileTime& local) {
    // 0x5A2163C5 unpacks to 2025-01-01 12:30:10; seconds are stored halved, so stored 30 and 31
    // fail the check below.
    const unsigned date = dosTime >> 16, time = dosTime & 0xFFFF;
    const unsigned year = 1980 + (date >> 9), month = (date >> 5) & 0x0F, day = date & 0x1F;
    const unsigned hour = time >> 11, minute = (time >> 5) & 0x3F, second = (time & 0x1F) * 2;
    // The month test comes first because DaysInMonth indexes its table with it.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
    const int64_t secs = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // Plain calendar arithmetic: the result is still local time, with no zone applied.
    local = UnixToFileTime(secs, 0);
    return true;
}

uint32_t DosTimeToUnix(uint32_t dosTime) {
    TFileTime local, utc;
    if (!DosTimeToLocalFileTime(dosTime, local) || !LocalFileTimeToUtc(local, utc)) return 0;
    return FileTimeToUnix(utc);
}

}  // namespace qv
