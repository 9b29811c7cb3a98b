#include "core/TargetDir.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "core/FileAcl.h"
#include "core/FileStream.h"
#include "core/FsStat_posix.h"
#include "core/LongPathAt.h"
#include "core/SafeName.h"

namespace qv {

struct TPendingFile::TParts {
    TUniqueFd Dir;       // a folder below the target folder, opened for this file
    int TargetDir = -1;  // or the target folder's own handle, borrowed
    std::string TempName;
    std::string FinalName;
    std::unique_ptr<TFileStream> Stream;
    uint32_t Umask = 022;
    int CreatedMode = -1;
};

namespace {

constexpr int DirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Cleared once the kernel turns out not to offer openat2.
std::atomic<bool> HaveOpenat2{true};

// The checked relative path without a trailing delimiter.
bool NativeRel(std::string_view rel, std::string& out) {
    if (rel.empty()) {
        out.clear();
        return true;
    }
    if (!IsNativeRelativePath(rel)) return false;
    out.assign(rel);
    if (out.back() == '/') out.pop_back();
    return true;
}

// One name, no delimiter.
bool IsOneName(std::string_view name) { return IsNativeRelativePath(name) && name.find('/') == std::string_view::npos; }

// One name below `dir`, not followed if it is a link (ELOOP then).
int OpenOneDir(int dir, const char* name, TUniqueFd& out) {
    int fd = openat(dir, name, DirFlags | O_NOFOLLOW);
    if (fd < 0) {
        int err = errno;
        struct stat st;
        if (err == ENOTDIR && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            err = ELOOP;
        return err;
    }
    out.Reset(fd);
    return 0;
}

// Walks `rel` (native, checked, not empty) below `root` without following links.
int WalkBeneath(int root, const std::string& rel, TUniqueFd& out) {
    if (rel.size() < PATH_MAX && HaveOpenat2.load(std::memory_order_relaxed)) {
        struct open_how how = {};
        how.flags = DirFlags;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how);
        if (fd >= 0) {
            out.Reset(static_cast<int>(fd));
            return 0;
        }
        int err = errno;
        if (err != ENOSYS && err != EPERM && err != E2BIG) return err;
        HaveOpenat2.store(false, std::memory_order_relaxed);
    }
    TUniqueFd cur;
    size_t start = 0;
    while (start < rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        std::string name = rel.substr(start, end - start);
        TUniqueFd next;
        int err = OpenOneDir(cur ? cur.Get() : root, name.c_str(), next);
        if (err != 0) return err;
        cur = std::move(next);
        start = end + 1;
    }
    out = std::move(cur);
    return 0;
}

std::string RandomTempName() {
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy source: the counter and clock still make the name unlikely to repeat, and
        // O_EXCL makes a clash harmless.
        static std::atomic<uint64_t> counter{0};
        uint64_t v = counter.fetch_add(1) ^ static_cast<uint64_t>(FileTimeNow()) ^ (uint64_t(getpid()) << 32);
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    char name[32];
    std::snprintf(name, sizeof name, ".qv%02x%02x%02x%02x%02x%02x%02x%02x.tmp", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    return name;
}

// Whether the folder gives a new file the mode it is made with less the umask: it does unless it
// holds a default ACL, which the kernel applies instead of the umask. False when it cannot tell.
bool NoDefaultAcl(int dirFd) {
    const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = fgetxattr(fd, "system.posix_acl_default", nullptr, 0);
    const int err = errno;
    close(fd);
    return n < 0 && (err == ENODATA || err == EOPNOTSUPP);
}

// Creates a new entry with a random name in `dir`; the descriptor, or -1 with errno.
int CreateTempEntry(int dir, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = RandomTempName();
        int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) name.clear();
            return fd;
        }
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

// Links the unnamed file `fd` in as dir/name; -1 with errno on failure. Linking by descriptor needs
// a privilege the process may lack (ENOENT then); after the first such refusal the /proc path is used.
int LinkUnnamed(int fd, int dir, const char* name) {
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return -1;
        byDescriptor.store(false, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW);
}

// Gives the unnamed file `fd` a random name in `dir`; 0 or errno.
int LinkTempEntry(int fd, int dir, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = RandomTempName();
        if (LinkUnnamed(fd, dir, name.c_str()) == 0) return 0;
        if (errno != EEXIST) break;
    }
    int err = errno;
    name.clear();
    return err;
}

}  // namespace

// ---- TTargetDir ----

std::unique_ptr<TTargetDir> TTargetDir::Open(const std::string& path, int& err) {
    int fd = OpenLong(path, DirFlags);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    err = 0;
    return std::make_unique<TTargetDir>(TUniqueFd(fd), path, ProcessUmask());
}

int TTargetDir::OpenDir(std::string_view rel, TUniqueFd& out) const {
    std::string native;
    if (!NativeRel(rel, native)) return errUnsafeName;
    if (native.empty()) {
        int fd = fcntl(FRoot.Get(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return errno;
        out.Reset(fd);
        return 0;
    }
    return WalkBeneath(FRoot.Get(), native, out);
}

std::unique_ptr<TTargetDir> TTargetDir::OpenSub(std::string_view rel, int& err) const {
    TUniqueFd fd;
    err = OpenDir(rel, fd);
    if (err != 0) return nullptr;
    std::string native;
    NativeRel(rel, native);
    return std::make_unique<TTargetDir>(std::move(fd), native.empty() ? FPath : FPath + "/" + native, FUmask);
}

int TTargetDir::Locate(std::string_view rel, TUniqueFd& owned, int& dirFd, std::string& name) const {
    std::string native;
    if (!NativeRel(rel, native)) return errUnsafeName;
    if (native.empty()) {
        // The root itself: the entry "." of the root folder.
        dirFd = FRoot.Get();
        name = ".";
        return 0;
    }
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) {
        dirFd = FRoot.Get();
        name = native;
        return 0;
    }
    name = native.substr(slash + 1);
    int err = WalkBeneath(FRoot.Get(), native.substr(0, slash), owned);
    if (err != 0) return err;
    dirFd = owned.Get();
    return 0;
}

int TTargetDir::MakeDirs(std::string_view rel) const {
    std::string native;
    if (!NativeRel(rel, native)) return errUnsafeName;
    if (native.empty()) return 0;
    TUniqueFd whole;
    if (WalkBeneath(FRoot.Get(), native, whole) == 0) return 0;
    TUniqueFd cur;
    size_t start = 0;
    while (start < native.size()) {
        size_t end = native.find('/', start);
        if (end == std::string::npos) end = native.size();
        std::string part = native.substr(start, end - start);
        int dir = cur ? cur.Get() : FRoot.Get();
        TUniqueFd next;
        int err = OpenOneDir(dir, part.c_str(), next);
        if (err == ENOENT) {
            if (mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
            err = OpenOneDir(dir, part.c_str(), next);
        }
        if (err != 0) return err;
        cur = std::move(next);
        start = end + 1;
    }
    return 0;
}

int TTargetDir::CheckWritable(std::string_view rel) const {
    std::string native;
    if (!NativeRel(rel, native)) return errUnsafeName;
    // The deepest folder that exists is the one written to: the file goes there, or the first
    // missing folder is made there.
    TUniqueFd cur;
    size_t start = 0;
    while (start < native.size()) {
        size_t end = native.find('/', start);
        if (end == std::string::npos) end = native.size();
        const std::string part = native.substr(start, end - start);
        TUniqueFd next;
        const int err = OpenOneDir(cur ? cur.Get() : FRoot.Get(), part.c_str(), next);
        if (err == ENOENT) break;
        if (err != 0) return err;
        cur = std::move(next);
        start = end + 1;
    }
    return faccessat(cur ? cur.Get() : FRoot.Get(), ".", W_OK | X_OK, 0) == 0 ? 0 : errno;
}

bool TTargetDir::Exists(std::string_view rel) const { return GetAttr(rel) != -1; }

bool TTargetDir::IsDir(std::string_view rel) const {
    int attr = GetAttr(rel);
    return attr != -1 && (attr & faDirectory);
}

bool TTargetDir::FileExists(std::string_view rel) const {
    int attr = GetAttr(rel);
    return attr != -1 && !(attr & faDirectory);
}

int TTargetDir::GetAttr(std::string_view rel) const {
    TUniqueFd owned;
    int dir;
    std::string name;
    TStatInfo info;
    if (Locate(rel, owned, dir, name) != 0 || StatAt(dir, name.c_str(), false, info) != 0) return -1;
    return AttrFromMode(info.Mode, name == "." ? LastName(FPath) : std::string_view(name));
}

int TTargetDir::SetAttr(std::string_view rel, int attr) const {
    TUniqueFd owned;
    int dir;
    std::string name;
    int err = Locate(rel, owned, dir, name);
    if (err != 0) return err;
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return 0;  // links have no permission bits of their own
    uint32_t mode = ModeForAttr(st.st_mode, attr, FUmask);
    if (mode == (st.st_mode & 07777)) return 0;
    if (fchmodat(dir, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS && errno != ENOENT) return errno;
    // No /proc to change the entry without following it: the entry was checked just above.
    return fchmodat(dir, name.c_str(), mode, 0) == 0 ? 0 : errno;
}

void TTargetDir::GetTimes(std::string_view rel, bool wantDirectory, TFileTimes& times) const {
    times = TFileTimes{};
    TUniqueFd owned;
    int dir;
    std::string name;
    TStatInfo info;
    if (Locate(rel, owned, dir, name) != 0 || StatAt(dir, name.c_str(), false, info) != 0) return;
    if (info.IsDir() != wantDirectory) return;
    times.Valid = true;
    times.CreationTime = info.CreationTime;
    times.LastAccessTime = info.LastAccessTime;
    times.LastWriteTime = info.LastWriteTime;
}

namespace {
int StampAt(int dir, const char* name, int fd, const TFileTimes& times, bool checkFuture, bool setAll) {
    TFileTimes t = TimesToWrite(times, checkFuture, FileTimeNow());
    struct timespec ts[2];
    int64_t s;
    uint32_t ns;
    if (setAll) {
        FileTimeToUnixNs(t.LastAccessTime, s, ns);
        ts[0] = {static_cast<time_t>(s), static_cast<long>(ns)};
    } else {
        ts[0] = {0, UTIME_OMIT};
    }
    FileTimeToUnixNs(t.LastWriteTime, s, ns);
    ts[1] = {static_cast<time_t>(s), static_cast<long>(ns)};
    if (fd >= 0) return futimens(fd, ts) == 0 ? 0 : errno;
    if (!name) return EBADF;
    return utimensat(dir, name, ts, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}
}  // namespace

int TTargetDir::SetTimes(std::string_view rel, const TFileTimes& times, bool checkFuture, bool setAll) const {
    TUniqueFd owned;
    int dir;
    std::string name;
    int err = Locate(rel, owned, dir, name);
    if (err != 0) return err;
    return StampAt(dir, name.c_str(), -1, times, checkFuture, setAll);
}

int TTargetDir::SyncFileSystem() const {
    // The root is held as a path descriptor, which syncfs does not take; a folder that may not be
    // read is flushed with all the others.
    TUniqueFd dir(openat(FRoot.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        sync();
        return 0;
    }
    return syncfs(dir.Get()) == 0 ? 0 : errno;
}

int TTargetDir::RemoveFile(std::string_view rel) const {
    TUniqueFd owned;
    int dir;
    std::string name;
    int err = Locate(rel, owned, dir, name);
    if (err != 0) return err;
    if (name == ".") return EISDIR;
    return unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
}

std::unique_ptr<TPendingFile> TTargetDir::CreatePending(std::string_view relDir, std::string_view finalName,
                                                        int& err) const {
    if (!IsOneName(finalName)) {
        err = errUnsafeName;
        return nullptr;
    }
    TPendingFile::TParts parts;
    std::string nativeDir;
    if (!NativeRel(relDir, nativeDir)) {
        err = errUnsafeName;
        return nullptr;
    }
    // A file directly in this folder uses this folder's handle (the common case of a folder's
    // files written through the folder opened once): no copy of the handle to make and close.
    err = 0;
    if (nativeDir.empty()) parts.TargetDir = FRoot.Get();
    else err = WalkBeneath(FRoot.Get(), nativeDir, parts.Dir);
    if (err != 0) return nullptr;
    const int dirFd = parts.Dir ? parts.Dir.Get() : parts.TargetDir;
    // An unnamed file where the file system can make one: nothing to clean up after a crash, and
    // a new name needs one link only. Otherwise a random name, created exclusively.
    static const bool canLinkUnnamed = access("/proc/self/fd", F_OK) == 0;
    // An unnamed file straight in this folder is made with the mode it is committed with, where the
    // folder gives it exactly that: no one can open it before it is linked, and the commit then has
    // no mode to set. (This process never changes its umask while it runs.)
    const uint32_t committedMode = 0666u & ~FUmask;
    bool asCommitted = false;
    if (canLinkUnnamed && nativeDir.empty()) {
        int plain = FPlainModes.load(std::memory_order_relaxed);
        if (plain < 0) {
            plain = NoDefaultAcl(dirFd) ? 1 : 0;
            FPlainModes.store(plain, std::memory_order_relaxed);
        }
        asCommitted = plain == 1;
    }
    int fd = canLinkUnnamed ? openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, asCommitted ? committedMode : 0600)
                            : -1;
    if (fd >= 0 && asCommitted) parts.CreatedMode = static_cast<int>(committedMode);
    if (!canLinkUnnamed) errno = EOPNOTSUPP;
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        err = errno;
        return nullptr;
    }
    if (fd < 0) fd = CreateTempEntry(dirFd, parts.TempName);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    // The mode asked for may have been narrowed by the umask; the file stays private anyway.
    parts.Stream = TFileStream::FromHandle(fd, err, 0);  // a new file: at its start
    parts.FinalName.assign(finalName);
    parts.Umask = FUmask;
    return std::make_unique<TPendingFile>(std::move(parts));
}

// ---- TPendingFile ----

TPendingFile::TPendingFile(TParts&& parts)
    : FDir(std::move(parts.Dir)),
      FDirHandle(FDir ? FDir.Get() : parts.TargetDir),
      FTempName(std::move(parts.TempName)),
      FFinalName(std::move(parts.FinalName)),
      FStream(std::move(parts.Stream)),
      FUmask(parts.Umask),
      FCreatedMode(parts.CreatedMode) {}

void TPendingFile::Discard() {
    FStream.reset();
    if (!FTempName.empty()) unlinkat(FDirHandle, FTempName.c_str(), 0);
    FTempName.clear();
}

int TPendingFile::SetTimes(const TFileTimes& times, bool checkFuture, bool setAll) {
    if (!FStream) return EBADF;
    return StampAt(-1, nullptr, FStream->Handle(), times, checkFuture, setAll);
}

int TPendingFile::CopyAclFrom(const std::string& sourcePath) {
    if (!FStream) return EBADF;
    int err = CopyFileAclToFd(sourcePath, FStream->Handle());
    if (err == 0) FAclCopied = true;
    return err;
}

int TPendingFile::Commit() {
    if (FCommitted) return 0;
    if (!FStream) return EBADF;
    const int fd = FStream->Handle();
    int err = 0;
    uint32_t mode = 0666u & ~FUmask;
    if (FAclCopied) {
        struct stat st = {};
        if (fstat(fd, &st) != 0) err = errno;
        mode = st.st_mode & 07777;
    }
    if (FAttr & faReadOnly) mode &= ~0222u;
    const bool modeSet = !FAclCopied && FCreatedMode == static_cast<int>(mode);
    if (err == 0 && !modeSet && fchmod(fd, mode) != 0) err = errno;
    if (err == 0 && FTempName.empty()) {
        // An unnamed file: linked under the final name when that is free (never replacing
        // anything), else given a temporary name first and renamed below.
        if (LinkUnnamed(fd, FDirHandle, FFinalName.c_str()) == 0) {
            FStream->Close();  // local file systems report nothing more at close
            FStream.reset();
            FCommitted = true;
            return 0;
        }
        err = errno == EEXIST ? LinkTempEntry(fd, FDirHandle, FTempName) : errno;
    }
    // A file that replaces another is on disk before the rename, so a power cut leaves the old file
    // or the new one, never an empty one in its place. New files are flushed with the whole file
    // system at the end of the run (SyncFileSystem).
    struct stat existing;
    if (err == 0 && fstatat(FDirHandle, FFinalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && fdatasync(fd) != 0)
        err = errno;
    if (err == 0) err = FStream->Close();
    // rename never follows a link at the final name (the link entry itself is replaced) and
    // refuses to put a file over a folder (EISDIR).
    if (err == 0 && renameat(FDirHandle, FTempName.c_str(), FDirHandle, FFinalName.c_str()) != 0) err = errno;
    if (err != 0) {
        Discard();
        return err;
    }
    FStream.reset();
    FTempName.clear();
    FCommitted = true;
    return 0;
}

}  // namespace qv
