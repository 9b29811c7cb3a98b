// File times on Windows: FILETIME values as the system keeps them, read from find records and
// attribute data, written through a handle opened with backup semantics (folders too).
#include <windows.h>

#include "core/FileSystem.h"
#include "core/FileTimes.h"
#include "core/SystemError.h"
#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

FILETIME ToFiletime(TFileTime t) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

TFileTime FromFiletime(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

int LastError() { return static_cast<int>(GetLastError()); }

// Opens the entry for writing its times only (no sharing, existing only; backup semantics so a
// folder opens too); a link itself unless `followLink`.
TUniqueHandle OpenForTimes(const std::string& path, bool followLink) {
    const std::wstring longPath = LongPathW(path);
    if (longPath.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return TUniqueHandle();
    }
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return TUniqueHandle(CreateFileW(longPath.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, flags, nullptr));
}

}  // namespace

TFileTime FileTimeNow() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    return FromFiletime(ft);
}

bool LocalFileTimeToUtc(TFileTime local, TFileTime& utc) {
    // The system's conversion applies the offset from UTC in force now.
    const FILETIME in = ToFiletime(local);
    FILETIME out;
    if (!LocalFileTimeToFileTime(&in, &out)) return false;
    utc = FromFiletime(out);
    return true;
}

TFileTime GetFileWriteTime(const std::string& path) {
    TFindData data;
    if (!GetFindData(path, data)) return 0;
    return data.LastWriteTime;
}

void GetEntryTimes(const std::string& path, bool wantDirectory, bool followLink, TFileTimes& times) {
    times = TFileTimes{};
    TFindData data;
    if (!GetEntryData(path, followLink, data) || data.IsLink()) return;
    if (data.IsDir() != wantDirectory) return;
    times.Valid = true;
    times.CreationTime = data.CreationTime;
    times.LastAccessTime = data.LastAccessTime;
    times.LastWriteTime = data.LastWriteTime;
}

void GetFileTimes(const std::string& path, bool followLink, TFileTimes& times) {
    GetEntryTimes(path, false, followLink, times);
}

int SetFileTimes(const std::string& path, const TFileTimes& times, bool checkFuture, bool setAll,
                 bool followLink) {
    const TFileTimes t = TimesToWrite(times, checkFuture, FileTimeNow());
    TUniqueHandle h = OpenForTimes(path, followLink);
    if (!h) return LastError();
    const FILETIME creation = ToFiletime(t.CreationTime), access = ToFiletime(t.LastAccessTime),
                   write = ToFiletime(t.LastWriteTime);
    if (!SetFileTime(h.Get(), setAll ? &creation : nullptr, setAll ? &access : nullptr, &write)) return LastError();
    return 0;
}

int SetFileDosTime(const std::string& path, uint32_t dosTime, bool followLink) {
    // The same range check on every system (the day must exist in its month).
    TFileTime checked;
    if (!DosTimeToLocalFileTime(dosTime, checked)) return errInvalid;
    TUniqueHandle h = OpenForTimes(path, followLink);
    if (!h) return LastError();
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosTime >> 16), static_cast<WORD>(dosTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc))
        return LastError() != 0 ? LastError() : errInvalid;
    return SetFileTime(h.Get(), nullptr, nullptr, &utc) ? 0 : LastError();
}

}  // namespace qv
