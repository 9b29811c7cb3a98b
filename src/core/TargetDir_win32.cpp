// The target folder on Windows. The root is opened once by its extended-length path; everything
// below it is opened with the native call that takes a name relative to an open folder
// (NtCreateFile with a root directory), one name at a time and without following reparse points:
// a symbolic link or junction met on the way ends the walk. Pending files are renamed into place
// through their own handle, relative to their folder (SetFileInformationByHandle, FileRenameInfo).
#include "core/TargetDir.h"

#include <windows.h>
#include <winternl.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileAcl_win32.h"
#include "core/FileStream.h"
#include "core/PathText.h"
#include "core/SafeName.h"
#include "core/SystemError.h"
#include "core/WideText_win32.h"

namespace qv {

struct TPendingFile::TParts {
    TOwnedHandle Dir;
    std::string TempName;
    std::string FinalName;
    std::unique_ptr<TFileStream> Stream;
    uint32_t Umask = 0;
};

namespace {

// The walk met a link (symbolic link, junction) where it needed a folder: ERROR_STOPPED_ON_SYMLINK,
// which the headers of this compiler do not know.
constexpr int kErrLinkOnTheWay = 681;

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

int LastError() { return static_cast<int>(GetLastError()); }

// Opens `name` (one name) below the open folder `dir`. Reparse points are opened as themselves.
int OpenBelow(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
              TOwnedHandle& out, ULONG attributes = FILE_ATTRIBUTE_NORMAL, ULONG share = kShareAll) {
    if (name.empty() || name.size() > 32767) return ERROR_INVALID_NAME;
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    const NTSTATUS status =
        NtCreateFile(&h, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
                     options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                     nullptr, 0);
    if (status < 0) return static_cast<int>(RtlNtStatusToDosError(status));
    out.Reset(h);
    return 0;
}

// The entry is a link (symbolic link, junction): a reparse point that stands for another entry.
bool IsLink(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag);
}

// One folder below `dir`, never a link.
int OpenOneDir(HANDLE dir, const std::wstring& name, ULONG disposition, TOwnedHandle& out) {
    TOwnedHandle h;
    int err = OpenBelow(dir, name, kFolderAccess, disposition, FILE_DIRECTORY_FILE, h);
    if (err == ERROR_DIRECTORY) {
        // Something that is not a folder: a link to one is reported as the link it is.
        TOwnedHandle entry;
        if (OpenBelow(dir, name, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, entry) == 0 && IsLink(entry.Get()))
            return kErrLinkOnTheWay;
        return errNotFolder;
    }
    if (err != 0) return err;
    if (IsLink(h.Get())) return kErrLinkOnTheWay;
    out = std::move(h);
    return 0;
}

// The names of a checked relative path.
std::vector<std::wstring> Names(const std::string& rel) {
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start < rel.size()) {
        size_t end = rel.find_first_of("\\/", start);
        if (end == std::string::npos) end = rel.size();
        if (end > start) names.push_back(Utf8ToWide(rel.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

// A name Windows would take for another one or for a device refuses it.
bool IsWindowsName(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/\\|?*", c)) return false;
    return true;
}

// The checked relative path without a trailing delimiter.
bool CheckedRel(std::string_view rel, std::string& out) {
    if (rel.empty()) {
        out.clear();
        return true;
    }
    if (!IsSafeRelativePath(rel)) return false;
    out = ToNativeRelative(rel);
    while (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.pop_back();
    for (const std::wstring& name : Names(out))
        if (!IsWindowsName(WideToUtf8(name))) return false;
    return true;
}

// Walks `names` below `root` without following links.
int WalkBeneath(HANDLE root, const std::vector<std::wstring>& names, size_t count, TOwnedHandle& out) {
    TOwnedHandle cur;
    for (size_t i = 0; i < count; ++i) {
        TOwnedHandle next;
        const int err = OpenOneDir(cur ? cur.Get() : root, names[i], FILE_OPEN, next);
        if (err != 0) return err;
        cur = std::move(next);
    }
    out = std::move(cur);
    return 0;
}

std::string RandomTempName() {
    unsigned char bytes[8] = {};
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        // No random source: the counter and clock still make a clash unlikely, and the exclusive
        // creation makes one harmless.
        static LONG counter = 0;
        const uint64_t v = uint64_t(InterlockedIncrement(&counter)) ^ GetTickCount64() ^ (uint64_t(GetCurrentProcessId()) << 32);
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    char name[32];
    std::snprintf(name, sizeof name, ".qv%02x%02x%02x%02x%02x%02x%02x%02x.tmp", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5], bytes[6], bytes[7]);
    return name;
}

struct TEntryInfo {
    FILE_BASIC_INFO Basic{};
    bool Link = false;
};

int EntryInfo(HANDLE dir, const std::string& name, TEntryInfo& info) {
    TOwnedHandle h;
    if (const int err = OpenBelow(dir, Utf8ToWide(name), FILE_READ_ATTRIBUTES, FILE_OPEN, 0, h)) return err;
    if (!GetFileInformationByHandleEx(h.Get(), FileBasicInfo, &info.Basic, sizeof info.Basic)) return LastError();
    info.Link = IsLink(h.Get());
    return 0;
}

TFileTime ToFileTime(const LARGE_INTEGER& t) { return static_cast<TFileTime>(t.QuadPart); }

FILETIME ToFiletime(TFileTime t) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

int Stamp(HANDLE h, const TFileTimes& times, bool checkFuture, bool setAll) {
    const TFileTimes t = TimesToWrite(times, checkFuture, FileTimeNow());
    const FILETIME creation = ToFiletime(t.CreationTime), access = ToFiletime(t.LastAccessTime),
                   write = ToFiletime(t.LastWriteTime);
    return SetFileTime(h, setAll ? &creation : nullptr, setAll ? &access : nullptr, &write) ? 0 : LastError();
}

// Writes the attribute word through a handle; the times stay (zero means "unchanged").
int WriteAttributes(HANDLE h, DWORD attr) {
    FILE_BASIC_INFO info{};
    info.FileAttributes = (attr & kSettableAttributes) ? (attr & kSettableAttributes) : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) ? 0 : LastError();
}

// The rename request of FileRenameInfo with room for the name.
std::vector<unsigned char> RenameRequest(HANDLE dir, const std::wstring& name) {
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = dir;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    return buffer;
}

// Renames the open file to `name` in the folder `dir`, replacing a file of that name.
int RenameInto(HANDLE file, HANDLE dir, const std::wstring& name) {
    std::vector<unsigned char> request = RenameRequest(dir, name);
    if (SetFileInformationByHandle(file, FileRenameInfo, request.data(), static_cast<DWORD>(request.size()))) return 0;
    const int err = LastError();
    if (err != ERROR_INVALID_PARAMETER) return err;
    // Wine's kernel32 takes the name as a path of its own and refuses the root folder; the native
    // call beneath it (the one Windows makes) takes the same request.
    IO_STATUS_BLOCK io{};
    constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
    const NTSTATUS status =
        NtSetInformationFile(file, &io, request.data(), static_cast<ULONG>(request.size()), kFileRenameInformation);
    return status < 0 ? static_cast<int>(RtlNtStatusToDosError(status)) : 0;
}

// Marks the open file for deletion when its last handle closes.
int DeleteOnClose(HANDLE h) {
    FILE_DISPOSITION_INFO info{TRUE};
    return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) ? 0 : LastError();
}

}  // namespace

// ---- TTargetDir ----

std::unique_ptr<TTargetDir> TTargetDir::Open(const std::string& path, int& err) {
    const std::wstring longPath = LongPathW(path);
    if (longPath.empty()) {
        err = errNoEntry;
        return nullptr;
    }
    // The root may be a link the user chose: it is followed.
    TOwnedHandle root(CreateFileW(longPath.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!root) {
        err = LastError();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(root.Get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        err = errNotFolder;
        return nullptr;
    }
    err = 0;
    return std::make_unique<TTargetDir>(std::move(root), path, 0);
}

int TTargetDir::OpenDir(std::string_view rel, TOwnedHandle& out) const {
    std::string checked;
    if (!CheckedRel(rel, checked)) return errUnsafeName;
    if (checked.empty()) {
        HANDLE dup = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), FRoot.Get(), GetCurrentProcess(), &dup, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return LastError();
        out.Reset(dup);
        return 0;
    }
    const std::vector<std::wstring> names = Names(checked);
    return WalkBeneath(FRoot.Get(), names, names.size(), out);
}

std::unique_ptr<TTargetDir> TTargetDir::OpenSub(std::string_view rel, int& err) const {
    TOwnedHandle dir;
    err = OpenDir(rel, dir);
    if (err != 0) return nullptr;
    std::string checked;
    CheckedRel(rel, checked);
    return std::make_unique<TTargetDir>(std::move(dir), checked.empty() ? FPath : AddPathDelim(FPath) + checked, FUmask);
}

int TTargetDir::Locate(std::string_view rel, TOwnedHandle& owned, TNativeHandle& dir, std::string& name) const {
    std::string checked;
    if (!CheckedRel(rel, checked)) return errUnsafeName;
    const std::vector<std::wstring> names = Names(checked);
    if (names.empty()) {
        // The root itself: its entry "." seen from the root.
        dir = FRoot.Get();
        name = ".";
        return 0;
    }
    name = WideToUtf8(names.back());
    if (names.size() == 1) {
        dir = FRoot.Get();
        return 0;
    }
    if (const int err = WalkBeneath(FRoot.Get(), names, names.size() - 1, owned)) return err;
    dir = owned.Get();
    return 0;
}

int TTargetDir::MakeDirs(std::string_view rel) const {
    std::string checked;
    if (!CheckedRel(rel, checked)) return errUnsafeName;
    TOwnedHandle cur;
    for (const std::wstring& name : Names(checked)) {
        TOwnedHandle next;
        // Opened, or made when missing; a link of that name is opened as itself and refused.
        const int err = OpenOneDir(cur ? cur.Get() : FRoot.Get(), name, FILE_OPEN_IF, next);
        if (err != 0) return err;
        cur = std::move(next);
    }
    return 0;
}

int TTargetDir::CheckWritable(std::string_view rel) const {
    std::string checked;
    if (!CheckedRel(rel, checked)) return errUnsafeName;
    // The way to the deepest folder that exists: a file or a link on it is what a write would meet.
    // Whether that folder may be written is left to the create itself, since Windows has no
    // access question that matches what the create will be granted.
    TOwnedHandle cur;
    for (const std::wstring& name : Names(checked)) {
        TOwnedHandle next;
        const int err = OpenOneDir(cur ? cur.Get() : FRoot.Get(), name, FILE_OPEN, next);
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) break;
        if (err != 0) return err;
        cur = std::move(next);
    }
    return 0;
}

bool TTargetDir::Exists(std::string_view rel) const { return GetAttr(rel) != -1; }

bool TTargetDir::IsDir(std::string_view rel) const {
    const int attr = GetAttr(rel);
    return attr != -1 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool TTargetDir::FileExists(std::string_view rel) const {
    const int attr = GetAttr(rel);
    return attr != -1 && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

int TTargetDir::GetAttr(std::string_view rel) const {
    TOwnedHandle owned;
    TNativeHandle dir;
    std::string name;
    TEntryInfo info;
    if (Locate(rel, owned, dir, name) != 0 || EntryInfo(dir, name, info) != 0) return -1;
    return static_cast<int>(info.Basic.FileAttributes);
}

int TTargetDir::SetAttr(std::string_view rel, int attr) const {
    TOwnedHandle owned;
    TNativeHandle dir;
    std::string name;
    if (const int err = Locate(rel, owned, dir, name)) return err;
    TOwnedHandle h;
    if (const int err = OpenBelow(dir, Utf8ToWide(name), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0, h))
        return err;
    if (IsLink(h.Get())) return 0;  // a link is left as it is
    return WriteAttributes(h.Get(), static_cast<DWORD>(attr));
}

void TTargetDir::GetTimes(std::string_view rel, bool wantDirectory, TFileTimes& times) const {
    times = TFileTimes{};
    TOwnedHandle owned;
    TNativeHandle dir;
    std::string name;
    TEntryInfo info;
    if (Locate(rel, owned, dir, name) != 0 || EntryInfo(dir, name, info) != 0 || info.Link) return;
    if (((info.Basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != wantDirectory) return;
    times.Valid = true;
    times.CreationTime = ToFileTime(info.Basic.CreationTime);
    times.LastAccessTime = ToFileTime(info.Basic.LastAccessTime);
    times.LastWriteTime = ToFileTime(info.Basic.LastWriteTime);
}

int TTargetDir::SetTimes(std::string_view rel, const TFileTimes& times, bool checkFuture, bool setAll) const {
    TOwnedHandle owned;
    TNativeHandle dir;
    std::string name;
    if (const int err = Locate(rel, owned, dir, name)) return err;
    TOwnedHandle h;
    if (const int err = OpenBelow(dir, Utf8ToWide(name), FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0, h)) return err;
    return Stamp(h.Get(), times, checkFuture, setAll);
}

int TTargetDir::RemoveFile(std::string_view rel) const {
    TOwnedHandle owned;
    TNativeHandle dir;
    std::string name;
    if (const int err = Locate(rel, owned, dir, name)) return err;
    if (name == ".") return errIsFolder;
    TOwnedHandle h;
    int err = OpenBelow(dir, Utf8ToWide(name), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0, h);
    if (err != 0) return err;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(h.Get(), FileBasicInfo, &basic, sizeof basic)) return LastError();
    const bool link = IsLink(h.Get());
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) return errIsFolder;
    // A read-only file cannot be deleted as it is: the bit goes first, and comes back if the
    // deletion fails.
    const bool readOnly = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && (err = WriteAttributes(h.Get(), basic.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) != 0)
        return err;
    err = DeleteOnClose(h.Get());
    if (err != 0 && readOnly) WriteAttributes(h.Get(), basic.FileAttributes);
    return err;
}

int TTargetDir::SyncFileSystem() const {
    // Flushing a whole volume needs administrator rights here; replaced files are flushed one by
    // one before their rename (Commit), new files are left to the system's write-back.
    return 0;
}

std::unique_ptr<TPendingFile> TTargetDir::CreatePending(std::string_view relDir, std::string_view finalName,
                                                        int& err) const {
    std::string checkedName;
    if (finalName.empty() || finalName.find_first_of("/\\") != std::string_view::npos ||
        !CheckedRel(finalName, checkedName) || checkedName.empty()) {
        err = errUnsafeName;
        return nullptr;
    }
    TPendingFile::TParts parts;
    err = OpenDir(relDir, parts.Dir);
    if (err != 0) return nullptr;
    // A random name, created exclusively; nobody else may write it while it is being written.
    TOwnedHandle file;
    for (int attempt = 0; attempt < 100; ++attempt) {
        parts.TempName = RandomTempName();
        err = OpenBelow(parts.Dir.Get(), Utf8ToWide(parts.TempName),
                        GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | FILE_WRITE_ATTRIBUTES, FILE_CREATE,
                        FILE_NON_DIRECTORY_FILE, file, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ);
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) break;
    }
    if (err != 0) return nullptr;
    parts.Stream = TFileStream::FromHandle(file.Release(), err);
    if (!parts.Stream) return nullptr;
    parts.FinalName = checkedName;
    return std::make_unique<TPendingFile>(std::move(parts));
}

// ---- TPendingFile ----

TPendingFile::TPendingFile(TParts&& parts)
    : FDir(std::move(parts.Dir)),
      FDirHandle(FDir.Get()),
      FTempName(std::move(parts.TempName)),
      FFinalName(std::move(parts.FinalName)),
      FStream(std::move(parts.Stream)),
      FUmask(parts.Umask) {}

void TPendingFile::Discard() {
    // The temporary file goes with its last handle (a read-only one could not go).
    if (FStream) {
        WriteAttributes(FStream->Handle(), FILE_ATTRIBUTE_NORMAL);
        DeleteOnClose(FStream->Handle());
    }
    FStream.reset();
    FTempName.clear();
}

int TPendingFile::SetTimes(const TFileTimes& times, bool checkFuture, bool setAll) {
    if (!FStream) return ERROR_INVALID_HANDLE;
    return Stamp(FStream->Handle(), times, checkFuture, setAll);
}

int TPendingFile::CopyAclFrom(const std::string& sourcePath) {
    if (!FStream) return ERROR_INVALID_HANDLE;
    const int err = CopyFileAclToHandle(sourcePath, FStream->Handle());
    if (err == 0) FAclCopied = true;
    return err;
}

int TPendingFile::Commit() {
    if (FCommitted) return 0;
    if (!FStream) return ERROR_INVALID_HANDLE;
    HANDLE file = FStream->Handle();
    const std::wstring finalName = Utf8ToWide(FFinalName);
    // The attribute word as the backup kept it (without the folder and reparse bits).
    int err = WriteAttributes(file, static_cast<DWORD>(FAttr));
    // What stands at the final name: a folder is refused; a read-only file loses that bit for the
    // rename and gets it back should the rename fail.
    TOwnedHandle existing;
    FILE_BASIC_INFO old{};
    const bool replaces = err == 0 && OpenBelow(FDir.Get(), finalName, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                                FILE_OPEN, 0, existing) == 0 &&
                          GetFileInformationByHandleEx(existing.Get(), FileBasicInfo, &old, sizeof old);
    if (replaces && (old.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) err = errIsFolder;
    // A file that replaces another is on disk before the rename, so a power cut leaves the old file
    // or the new one, never an empty one in its place.
    if (err == 0 && replaces && !FlushFileBuffers(file)) err = LastError();
    const bool unprotect = err == 0 && replaces && (old.FileAttributes & FILE_ATTRIBUTE_READONLY);
    if (unprotect) err = WriteAttributes(existing.Get(), old.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    existing.Reset();
    if (err == 0) err = RenameInto(file, FDir.Get(), finalName);
    if (err != 0) {
        if (unprotect) {
            TOwnedHandle again;
            if (OpenBelow(FDir.Get(), finalName, FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0, again) == 0)
                WriteAttributes(again.Get(), old.FileAttributes);
        }
        Discard();
        return err;
    }
    // The file is in place; closing it reports nothing more on a local disk.
    FStream.reset();
    FTempName.clear();
    FCommitted = true;
    return 0;
}

}  // namespace qv
