#pragma once
// File times and their conversions.
//
// A file time counts 100-nanosecond intervals since 1601-01-01 00:00 UTC. A TDateTime counts days
// since 1899-12-30 00:00 with the time of day as fraction; no time-zone shift is applied between
// the two. Unix seconds are 32-bit and compared unsigned by the callers (values wrap modulo 2^32).
// None of these functions raises: readers report failure by an invalid record or a zero time,
// writers return 0 or errno. Paths of any length are accepted.
#include <cstdint>
#include <string>

namespace qv {

using TFileTime = uint64_t;
using TDateTime = double;

struct TFileTimes {
    bool Valid = false;  // when false the three times are zero
    TFileTime CreationTime = 0;
    TFileTime LastAccessTime = 0;
    TFileTime LastWriteTime = 0;
};

// Through calendar fields (millisecond resolution); 0.0 when the time is beyond year 9999.
TDateTime FileTimeToDT(TFileTime fileTime);
// Rounded to whole milliseconds; 0 for a value before 1601 or beyond year 9999.
TFileTime DTToFileTime(TDateTime value);
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1-12, day 1-31).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
// (value - 25569) * 86400 rounded to the nearest second.
int64_t DateToUnixSeconds(TDateTime value);
// DateToUnixSeconds(FileTimeToDT(t)) cut to 32 bits; the zero file time gives 1240428288.
uint32_t FileTimeToUnix(TFileTime fileTime);

// The current time as a UTC file time.
TFileTime FileTimeNow();
// Seconds and nanoseconds since 1970 as a file time (0 before 1601).
TFileTime UnixToFileTime(int64_t seconds, uint32_t nanoseconds);
// File time to seconds and nanoseconds since 1970 (seconds may be negative).
void FileTimeToUnixNs(TFileTime fileTime, int64_t& seconds, uint32_t& nanoseconds);

// What a target is stamped with: an invalid record gives `now` in all three fields; with
// `checkFuture` any time more than one day after `now` becomes `now` (exactly one day stays).
TFileTimes TimesToWrite(const TFileTimes& times, bool checkFuture, TFileTime now);

// MS-DOS date (high word) and time (low word), local time, as a local file time; false when a
// field is out of range (month, day of that month, hour, minute, seconds above 58).
bool DosTimeToLocalFileTime(uint32_t dosTime, TFileTime& local);
// A local file time as UTC with the offset from UTC in force now (not the one at that date).
bool LocalFileTimeToUtc(TFileTime local, TFileTime& utc);

// Last write time of a file (links not followed); 0 for a folder or a missing entry.
TFileTime GetFileWriteTime(const std::string& path);
// The three times of the entry; valid only if it could be read and is a folder exactly when
// `wantDirectory` is set. With `followLink` a symbolic link counts by its target.
void GetEntryTimes(const std::string& path, bool wantDirectory, bool followLink, TFileTimes& times);
void GetFileTimes(const std::string& path, bool followLink, TFileTimes& times);
// Stamps the entry (see TimesToWrite). Without `setAll` only the last write time is set; with it
// also the access time. The creation time cannot be set on this system. Returns 0 or errno.
int SetFileTimes(const std::string& path, const TFileTimes& times, bool checkFuture, bool setAll,
                 bool followLink);
// Sets the last write time from an MS-DOS date/time (local time); EINVAL if it is out of range.
int SetFileDosTime(const std::string& path, uint32_t dosTime, bool followLink);
// MS-DOS date/time (local time) as Unix seconds; 0 when it cannot be converted.
uint32_t DosTimeToUnix(uint32_t dosTime);

}  // namespace qv
