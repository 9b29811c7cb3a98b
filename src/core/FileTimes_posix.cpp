/*
 * Reads and sets file times on POSIX systems. Each path is first resolved to a directory
 * descriptor and a remaining name, which then go to statx for reading or to utimensat for writing.
 * Both setters end in the same stamping helper: one passes its record through TimesToWrite first,
 * the other converts an MS-DOS time to UTC. Readers turn a failure into a zero time or an invalid
 * record, setters return an error number.
 */
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "core/FileTimes.h"
#include "core/FsStat_posix.h"
#include "core/LongPathAt.h"

namespace qv {

TFileTime FileTimeNow() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return UnixToFileTime(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec));
}

bool LocalFileTimeToUtc(TFileTime local, TFileTime& utc) {
    // The offset in force now, as the system's local-to-UTC file-time conversion does.
    time_t now = time(nullptr);
    struct tm tmNow;
    if (!localtime_r(&now, &tmNow)) return false;
    // tm_gmtoff counts seconds east of UTC, hence the subtraction below: at UTC+1, 3600 s are
    // 36,000,000,000 ticks and 13:00 local becomes 12:00.
    const int64_t offsetTicks = static_cast<int64_t>(tmNow.tm_gmtoff) * 10000000;
    const int64_t value = static_cast<int64_t>(local) - offsetTicks;
    // A negative result would wrap to a huge unsigned time; `utc` stays unwritten.
    if (value < 0) return false;
    utc = static_cast<TFileTime>(value);
    return true;
}

namespace {

int StatPath(const std::string& path, bool followLink, TStatInfo& info) {
    TPathAt at;
    int err = ResolvePathAt(path, at);
    return err != 0 ? err : StatAt(at.Fd(), at.Name(), followLink, info);
}

int StampPath(const std::string& path, const TFileTimes& times, bool setAccess, bool followLink) {
    struct timespec ts[2];
    int64_t s;
    uint32_t ns;
    if (setAccess) {
        FileTimeToUnixNs(times.LastAccessTime, s, ns);
        ts[0] = {static_cast<time_t>(s), static_cast<long>(ns)};
    } else {
        // With UTIME_OMIT the kernel keeps the present access time and ignores the seconds.
        ts[0] = {0, UTIME_OMIT};
    }
    FileTimeToUnixNs(times.LastWriteTime, s, ns);
    ts[1] = {static_cast<time_t>(s), static_cast<long>(ns)};
    TPathAt at;
    int err = ResolvePathAt(path, at);
    if (err != 0) return err;
    return utimensat(at.Fd(), at.Name(), ts, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace

TFileTime GetFileWriteTime(const std::string& path) {
    TStatInfo info;
    if (StatPath(path, false, info) != 0 || info.IsDir()) return 0;
    return info.LastWriteTime;
}

void GetEntryTimes(const std::string& path, bool wantDirectory, bool followLink, TFileTimes& times) {
    TStatInfo info;
    times = TFileTimes{};
    if (StatPath(path, followLink, info) != 0) return;
    // Unless followed, a link to a folder counts as a non-folder here.
    if (info.IsDir() != wantDirectory) return;
    times.Valid = true;
    times.CreationTime = info.CreationTime;
    times.LastAccessTime = info.LastAccessTime;
    times.LastWriteTime = info.LastWriteTime;
}

void GetFileTimes(const std::string& path, bool followLink, TFileTimes& times) {
    GetEntryTimes(path, false, followLink, times);
}

int SetFileTimes(const std::string& path, const TFileTimes& times, bool checkFuture, bool setAll,
                 bool followLink) {
    TFileTimes t = TimesToWrite(times, checkFuture, FileTimeNow());
    return StampPath(path, t, setAll, followLink);
}

int SetFileDosTime(const std::string& path, uint32_t dosTime, bool followLink) {
    TFileTime local, utc;
    if (!DosTimeToLocalFileTime(dosTime, local) || !LocalFileTimeToUtc(local, utc)) return EINVAL;
    TFileTimes t;
    t.Valid = true;
    t.LastWriteTime = utc;
    // The future check of TimesToWrite is not applied; the zero access time is never written
    // because setAccess is false.
    return StampPath(path, t, false, followLink);
}

}  // namespace qv
