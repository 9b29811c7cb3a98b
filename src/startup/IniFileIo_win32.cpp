// Settings-file I/O on Windows: read whole, write to a temporary file beside it, flush, replace.
#include "startup/IniFileIo.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

#include "core/PathText.h"
#include "core/SystemError.h"
#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

int LastError() { return static_cast<int>(GetLastError()); }

// The file a link at `path` leads to, so that the replacement replaces that file and not the link.
std::wstring ResolvedPath(const std::wstring& path) {
    const DWORD attr = GetFileAttributesW(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    TUniqueHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return path;  // a link that leads nowhere is replaced as an entry
    wchar_t buffer[32768];
    const DWORD n = GetFinalPathNameByHandleW(h.Get(), buffer, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return n == 0 || n >= 32768 ? path : std::wstring(buffer, n);
}

std::wstring TempNameBeside(const std::wstring& path) {
    unsigned char bytes[6] = {};
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        const uint64_t v = GetTickCount64() ^ (uint64_t(GetCurrentProcessId()) << 24);
        for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    wchar_t suffix[24];
    std::swprintf(suffix, 24, L".%02x%02x%02x%02x%02x%02x.tmp", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    return path + suffix;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& content) {
    content.clear();
    const std::wstring longPath = LongPathW(path);
    if (longPath.empty()) return errNoEntry;
    const DWORD attr = GetFileAttributesW(longPath.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return LastError();
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return errIsFolder;
    TUniqueHandle h(CreateFileW(longPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h) return LastError();
    // Only a file on a disk: a device or pipe of that name could hold the start.
    if (GetFileType(h.Get()) != FILE_TYPE_DISK) return errInvalid;
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h.Get(), buffer, sizeof buffer, &got, nullptr)) {
            content.clear();
            return LastError();
        }
        if (got == 0) break;
        content.append(buffer, got);
    }
    return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view content) {
    const std::wstring target = ResolvedPath(LongPathW(path));
    if (target.empty()) return errNoEntry;
    if (target.back() == L'\\') return errIsFolder;
    const DWORD oldAttr = GetFileAttributesW(target.c_str());
    if (oldAttr != INVALID_FILE_ATTRIBUTES && (oldAttr & FILE_ATTRIBUTE_DIRECTORY)) return errIsFolder;

    // A name of our own beside the file, made unique by a random part and exclusive creation.
    std::wstring temp;
    TUniqueHandle h;
    for (int attempt = 0; attempt < 100 && !h; ++attempt) {
        temp = TempNameBeside(target);
        h.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h && GetLastError() != ERROR_FILE_EXISTS) return LastError();
    }
    if (!h) return ERROR_FILE_EXISTS;
    int err = 0;
    for (std::string_view rest = content; err == 0 && !rest.empty();) {
        DWORD put = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(rest.size(), 1u << 30));
        if (!WriteFile(h.Get(), rest.data(), piece, &put, nullptr)) err = LastError();
        else if (put == 0) err = errMediumFull;
        rest.remove_prefix(put);
    }
    if (err == 0 && !FlushFileBuffers(h.Get())) err = LastError();
    if (err == 0) err = h.Close();
    // The new file takes the old one's attributes (a hidden or read-only settings file stays so).
    if (err == 0 && oldAttr != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(temp.c_str(), oldAttr & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (err == 0 && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = LastError();
    if (err != 0) {
        h.Reset();
        DeleteFileW(temp.c_str());
    } else if (oldAttr != INVALID_FILE_ATTRIBUTES && (oldAttr & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(target.c_str(), oldAttr);
    }
    return err;
}

int SyncFileAndFolder(const std::string& path) {
    const std::wstring target = ResolvedPath(LongPathW(path));
    if (target.empty()) return errNoEntry;
    TUniqueHandle h(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr));
    if (!h) return LastError();
    // The folder entry is written with the file on NTFS; the file's data is what needs the flush.
    return FlushFileBuffers(h.Get()) ? 0 : LastError();
}

}  // namespace qv
