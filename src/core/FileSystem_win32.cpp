// File-system helpers on Windows: the wide-character calls on the extended-length form of every
// path (LongPathW: "\\?\" + the absolute path), so any depth works.
#include "core/FileSystem.h"

#include <windows.h>

#include <vector>

#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

// The attributes SetFileAttributesW takes; the others (folder, reparse point, compression, ...)
// describe the entry and are not written.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

TFileTime ToFileTime(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// A reparse point that stands for another entry (symbolic link, junction). Other reparse points
// (placeholders of cloud files, deduplicated files) are the files and folders they hold.
bool IsLinkTag(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag);
}

// The entry of one find record: a link has faReparsePoint and none of the kind bits (the folder
// bit of a link to a folder becomes LinkToDir); other reparse points lose that bit.
void FillFindData(const WIN32_FIND_DATAW& fd, TFindData& data) {
    DWORD attr = fd.dwFileAttributes;
    data.LinkToDir = false;
    if (attr & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (IsLinkTag(attr, fd.dwReserved0)) {
            data.LinkToDir = (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
            attr &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
        } else {
            attr &= ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT);
        }
    }
    data.Attr = static_cast<int>(attr);
    data.CreationTime = ToFileTime(fd.ftCreationTime);
    data.LastAccessTime = ToFileTime(fd.ftLastAccessTime);
    data.LastWriteTime = ToFileTime(fd.ftLastWriteTime);
    const bool file = (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    data.Size = file ? (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow : 0;
    data.Name = WideToUtf8(fd.cFileName);
}

// The same from the information of an open handle (the entry a link leads to).
void FillFromHandle(const BY_HANDLE_FILE_INFORMATION& info, std::string_view name, TFindData& data) {
    DWORD attr = info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT);
    data.Attr = static_cast<int>(attr);
    data.CreationTime = ToFileTime(info.ftCreationTime);
    data.LastAccessTime = ToFileTime(info.ftLastAccessTime);
    data.LastWriteTime = ToFileTime(info.ftLastWriteTime);
    data.Size = (attr & FILE_ATTRIBUTE_DIRECTORY) ? 0 : (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    data.Name.assign(name);
    data.LinkToDir = false;
}

// The find record of the entry itself (an enumeration opened and closed at once); false when there
// is none. A path with wildcards would match other entries: it is not looked up.
bool FindEntry(const std::wstring& longPath, WIN32_FIND_DATAW& fd) {
    if (longPath.empty() || longPath.find_first_of(L"*?", 4) != std::wstring::npos) return false;
    HANDLE h = FindFirstFileExW(longPath.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

// Opens the entry a link leads to (or the entry itself), for reading its information only.
TUniqueHandle OpenFollowing(const std::wstring& longPath) {
    return TUniqueHandle(CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::string_view LastName(std::string_view path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The data of the entry at `path`; with `followLink` a link counts by its target.
bool EntryData(const std::string& path, bool followLink, TFindData& data) {
    data = TFindData{};
    const std::wstring longPath = LongPathW(path);
    WIN32_FIND_DATAW fd;
    if (!FindEntry(longPath, fd)) {
        // A drive's or share's root has no find record of its own.
        const DWORD attr = GetFileAttributesW(longPath.c_str());
        if (longPath.empty() || attr == INVALID_FILE_ATTRIBUTES) return false;
        TUniqueHandle h = OpenFollowing(longPath);
        BY_HANDLE_FILE_INFORMATION info;
        if (!h || !GetFileInformationByHandle(h.Get(), &info)) return false;
        FillFromHandle(info, LastName(path), data);
        return true;
    }
    FillFindData(fd, data);
    if (followLink && data.IsLink()) {
        TUniqueHandle h = OpenFollowing(longPath);
        BY_HANDLE_FILE_INFORMATION info;
        if (!h || !GetFileInformationByHandle(h.Get(), &info)) return false;  // a link that leads nowhere
        FillFromHandle(info, data.Name, data);
    }
    return true;
}

// The attribute word as Windows keeps it; with `followLink` that of the entry a link leads to.
DWORD AttributesOf(const std::wstring& longPath, bool followLink) {
    if (longPath.empty()) return INVALID_FILE_ATTRIBUTES;
    const DWORD attr = GetFileAttributesW(longPath.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !followLink || !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return attr;
    TUniqueHandle h = OpenFollowing(longPath);
    BY_HANDLE_FILE_INFORMATION info;
    if (!h || !GetFileInformationByHandle(h.Get(), &info)) return INVALID_FILE_ATTRIBUTES;
    return info.dwFileAttributes;
}

// "\Device\HarddiskVolume2\dir" as "C:\dir" by the drive whose device it is; "\Device\Mup\srv\x"
// (a network path) as "\\srv\x". Empty when no drive has that device.
std::string DeviceToDrive(const std::wstring& device) {
    static const std::wstring kNetwork = L"\\Device\\Mup\\";
    if (device.compare(0, kNetwork.size(), kNetwork) == 0) return "\\\\" + WideToUtf8(device.substr(kNetwork.size()));
    wchar_t drives[512];
    const DWORD n = GetLogicalDriveStringsW(512, drives);
    if (n == 0 || n > 512) return {};
    for (const wchar_t* d = drives; *d; d += wcslen(d) + 1) {
        const std::wstring drive(d, 2);  // "C:"
        wchar_t name[MAX_PATH];
        if (!QueryDosDeviceW(drive.c_str(), name, MAX_PATH)) continue;
        const size_t len = wcslen(name);
        if (device.compare(0, len, name) == 0 && (device.size() == len || device[len] == L'\\'))
            return WideToUtf8(drive + device.substr(len));
    }
    return {};
}

// The final path of an open handle (links resolved) in the given form; empty on failure.
std::wstring FinalPath(HANDLE h, DWORD flags) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), flags);
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n + 1);
    }
}

bool IsDirectory(DWORD attr) { return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY); }

// Case-insensitive comparison of whole texts, as the file system compares names.
bool SameText(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

bool StartsWithText(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Deletes base\sub with its content (the steps of DeleteDirTree).
void DeleteTree(const std::string& dir, unsigned& dirs, unsigned& errors, unsigned& files) {
    const std::wstring longDir = LongPathW(dir);
    if (!IsDirectory(AttributesOf(longDir, true))) return;
    const std::wstring pattern = longDir + (longDir.back() == L'\\' ? L"*.*" : L"\\*.*");
    struct TItem {
        std::wstring Name;
        DWORD Attr;
        DWORD Tag;
    };
    std::vector<TItem> items;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
            items.push_back({fd.cFileName, fd.dwFileAttributes, fd.dwReserved0});
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    const std::wstring prefix = longDir + (longDir.back() == L'\\' ? L"" : L"\\");
    // Pass 1: the folders (a link to a folder is not entered: what it leads to lies outside the tree).
    for (const TItem& item : items) {
        if ((item.Attr & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkTag(item.Attr, item.Tag))
            DeleteTree(WithoutLongPrefix(prefix + item.Name), dirs, errors, files);
    }
    // Pass 2: the files, each made archive-only first so that a read-only one can go too; links
    // are removed as the entries they are and counted with the files.
    bool allGone = true;
    for (const TItem& item : items) {
        const bool folder = (item.Attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = IsLinkTag(item.Attr, item.Tag);
        if (folder && !link) continue;
        const std::wstring name = prefix + item.Name;
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_ARCHIVE);
        const BOOL gone = folder ? RemoveDirectoryW(name.c_str()) : DeleteFileW(name.c_str());
        if (gone) {
            ++files;
        } else {
            ++errors;
            allGone = false;
        }
    }
    if (!allGone) return;
    SetFileAttributesW(longDir.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (RemoveDirectoryW(longDir.c_str())) ++dirs;
    else ++errors;
}

}  // namespace

bool LongForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (LongDirectoryExists(path, true)) return true;
    const std::wstring full = LongPathW(path);
    // The part that cannot be created: "\\?\C:\" or "\\?\UNC\server\share\".
    size_t start = full.find(L'\\', 4);
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        start = full.find(L'\\', 8);
        if (start != std::wstring::npos) start = full.find(L'\\', start + 1);
    }
    while (start != std::wstring::npos && start < full.size()) {
        const size_t end = full.find(L'\\', start + 1);
        const std::wstring part = full.substr(0, end);
        if (!CreateDirectoryW(part.c_str(), nullptr)) {
            const DWORD err = GetLastError();
            if (err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED) return false;
        }
        start = end;
    }
    return LongDirectoryExists(path, true);
}

bool LongDirectoryExists(const std::string& path, bool followLink) {
    const DWORD attr = AttributesOf(LongPathW(path), followLink);
    if (attr == INVALID_FILE_ATTRIBUTES) return false;
    // Not followed, a link to a folder is a link, not a folder.
    if (!followLink && (attr & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseDir(path, false)) return false;
    return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool LongFileExists(const std::string& path, bool followLink) {
    const DWORD attr = AttributesOf(LongPathW(path), followLink);
    if (attr == INVALID_FILE_ATTRIBUTES) return false;
    if (!followLink && (attr & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseDir(path, false)) return true;
    return (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int LongFileGetAttr(const std::string& path, bool followLink) {
    const DWORD attr = AttributesOf(LongPathW(path), followLink);
    return attr == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(attr);
}

int LongFileSetAttr(const std::string& path, int attr, bool followLink) {
    const std::wstring longPath = LongPathW(path);
    if (longPath.empty()) return ERROR_FILE_NOT_FOUND;
    DWORD value = static_cast<DWORD>(attr) & kSettableAttributes;
    if (value == 0) value = FILE_ATTRIBUTE_NORMAL;
    const DWORD current = GetFileAttributesW(longPath.c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
    if (followLink && (current & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Through a handle of the entry the link leads to (SetFileAttributesW would change the link).
        TUniqueHandle h(CreateFileW(longPath.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!h) return static_cast<int>(GetLastError());
        FILE_BASIC_INFO info{};
        info.FileAttributes = value;
        return SetFileInformationByHandle(h.Get(), FileBasicInfo, &info, sizeof info) ? 0 : static_cast<int>(GetLastError());
    }
    return SetFileAttributesW(longPath.c_str(), value) ? 0 : static_cast<int>(GetLastError());
}

bool GetEntryData(const std::string& path, bool followLink, TFindData& data) { return EntryData(path, followLink, data); }

bool GetFindData(const std::string& path, TFindData& data) {
    return EntryData(path, false, data) && !data.IsDir();
}

uint64_t GetFileSize64(const std::string& path) {
    TFindData data;
    return GetFindData(path, data) ? data.Size : 0;
}

bool GetLinkTarget(const std::string& path, std::string& target) {
    target.clear();
    const std::wstring longPath = LongPathW(path);
    const DWORD attr = longPath.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(longPath.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // Read sharing, existing only; a folder through backup semantics. The system follows the link.
    TUniqueHandle h(CreateFileW(longPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                (attr & FILE_ATTRIBUTE_DIRECTORY) ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
    if (!h) return false;
    const std::wstring device = FinalPath(h.Get(), FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
    if (device.empty()) return false;
    target = DeviceToDrive(device);
    return true;
}

bool IsReparseDir(const std::string& path, bool loopCheck) {
    WIN32_FIND_DATAW fd;
    if (!FindEntry(LongPathW(path), fd) || !IsLinkTag(fd.dwFileAttributes, fd.dwReserved0)) return false;
    if (!loopCheck) return true;
    std::string target;
    if (!GetLinkTarget(path, target) || target.empty()) return false;
    // The link leads to itself or to one of its own parents.
    std::string self = WithoutLongPrefix(LongPathW(path));
    return StartsWithText(Utf8ToWide(self), Utf8ToWide(target));
}

bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    if (outer.empty()) return false;
    const std::wstring in = Utf8ToWide(inner), out = Utf8ToWide(outer);
    if (!StartsWithText(in, out)) return false;
    return in.size() == out.size() || out.back() == L'\\' || in[out.size()] == L'\\';
}

std::string RealPath(const std::string& path) {
    const std::wstring full = LongPathW(path.empty() ? std::string(".") : path);
    // The deepest prefix that exists, resolved by the system; then the rest as it stands.
    for (size_t cut = full.size();;) {
        const std::wstring prefix = full.substr(0, cut);
        TUniqueHandle h = OpenFollowing(prefix);
        if (h) {
            std::wstring real = FinalPath(h.Get(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            // Without a final name (paths the system cannot name), the absolute path as it is.
            if (real.empty()) real = prefix;
            std::string out = WithoutLongPrefix(real);
            while (out.size() > 3 && out.back() == '\\') out.pop_back();
            if (cut < full.size()) out = AddPathDelim(out) + WideToUtf8(full.substr(cut + 1));
            return out;
        }
        const size_t delim = cut == 0 ? std::wstring::npos : full.rfind(L'\\', cut - 1);
        if (delim == std::wstring::npos || delim < 7) return WithoutLongPrefix(full);
        cut = delim;
    }
}

bool IsRealEntry(std::string_view name) { return name != "." && name != ".."; }

bool IsDirEmpty(const std::string& dir) {
    const std::wstring longDir = LongPathW(AddPathDelim(dir) + "*.*");
    if (longDir.empty()) return true;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW(longDir.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return true;
    unsigned count = 0;
    do {
        if (IsRealEntry(WideToUtf8(fd.cFileName))) ++count;
    } while (count == 0 && FindNextFileW(h, &fd));
    FindClose(h);
    return count == 0;
}

void DeleteDirTree(const std::string& base, const std::string& sub, unsigned& dirs, unsigned& errors,
                   unsigned& files) {
    DeleteTree(sub.empty() ? base : AddPathDelim(base) + sub, dirs, errors, files);
}

// ---- enumeration ----

struct TDirEnum::TState {
    HANDLE Find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW Pending{};
    bool HavePending = false;
    ~TState() {
        if (Find != INVALID_HANDLE_VALUE) FindClose(Find);
    }
};

TDirEnum::TDirEnum() = default;
TDirEnum::~TDirEnum() = default;

int TDirEnum::Open(const std::string& dir, TEntryData what) {
    Close();
    FWhat = what;
    const std::wstring longDir = LongPathW(dir);
    if (longDir.empty()) return FError = ERROR_PATH_NOT_FOUND;
    // The pattern finds the content of a folder, and nothing for a file (whose name it would not fit).
    const std::wstring pattern = longDir + (longDir.back() == L'\\' ? L"*" : L"\\*");
    auto state = std::make_unique<TState>();
    state->Find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state->Pending, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (state->Find == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // An empty folder that is not a drive's root has "." and ".."; a root may have nothing at all.
        if (err == ERROR_FILE_NOT_FOUND && IsDirectory(AttributesOf(longDir, true))) {
            FState = std::move(state);
            return FError = 0;
        }
        return FError = static_cast<int>(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
    }
    state->HavePending = true;
    FState = std::move(state);
    return FError = 0;
}

bool TDirEnum::Next(TFindData& entry) {
    if (!FState) return false;
    for (;;) {
        if (!FState->HavePending) {
            if (FState->Find == INVALID_HANDLE_VALUE || !FindNextFileW(FState->Find, &FState->Pending)) {
                const DWORD err = FState->Find == INVALID_HANDLE_VALUE ? ERROR_NO_MORE_FILES : GetLastError();
                FError = err == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(err);
                return false;
            }
        }
        FState->HavePending = false;
        const WIN32_FIND_DATAW& fd = FState->Pending;
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
        FillFindData(fd, entry);
        return true;
    }
}

void TDirEnum::Close() { FState.reset(); }

}  // namespace qv
