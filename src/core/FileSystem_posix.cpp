/*
 * Implements the path helpers and folder listings, mostly with descriptor-relative calls, so that
 * paths longer than PATH_MAX can be used. A path is first resolved to a folder descriptor and a
 * last name, and the *at call then works on that pair; the existence, attribute and entry data
 * queries share one such stat helper. Deleting a tree recurses through open folders rather than
 * through joined paths. A listing keeps its DIR open between calls, so a TDirEnum must be opened
 * before Next gives anything.
 */
#include "core/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/FsStat_posix.h"
#include "core/LongPathAt.h"
#include "core/UniqueFd.h"

namespace qv {

namespace {

int StatPath(const std::string& path, bool followLink, TStatInfo& info) {
    TPathAt at;
    int err = ResolvePathAt(path, at);
    return err != 0 ? err : StatAt(at.Fd(), at.Name(), followLink, info);
}

// Absolute (from the current folder) and "." and ".." removed by text, as far as the path allows.
std::string Normalize(const std::string& path) {
    std::string abs = path;
    if (abs.empty() || abs[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
        if (cwd) abs = AddPathDelim(cwd.get()) + abs;
    }
    // For example "/a/./b//../c/" gives "/a/c": empty parts and "." are dropped, and ".." takes
    // back the part before it. At the root ".." has nothing to take back, so "/../x" gives "/x".
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= abs.size()) {
        size_t end = abs.find('/', start);
        if (end == std::string::npos) end = abs.size();
        std::string part = abs.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// Deletes the content of the open folder `dir`; true if every file went.
bool DeleteContent(int dir, unsigned& dirs, unsigned& errors, unsigned& files);

// Opens the folder `name` below `parent` for emptying it: a read-only folder gets its owner's write
// bit back first, as read-only attributes are cleared before deleting (where that is not allowed,
// the deletions below fail and are counted).
int OpenForEmptying(int parent, const char* name, bool followLink) {
    // O_NOFOLLOW makes the open fail on a link standing in the folder's place, so a link's target
    // is emptied only when the caller asks for it.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & S_IWUSR) == 0) fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    return fd;
}

// Deletes the folder `name` below `parent` with its content.
void DeleteFolderAt(int parent, const char* name, unsigned& dirs, unsigned& errors, unsigned& files) {
    int fd = OpenForEmptying(parent, name, false);
    if (fd < 0) {
        ++errors;
        return;
    }
    TUniqueFd dir(fd);
    // False means that a file directly in this folder stayed. It has been counted already, so the
    // removal, bound to fail, is not tried.
    if (!DeleteContent(dir.Get(), dirs, errors, files)) return;
    dir.Reset();
    // A subfolder that stayed does not show in DeleteContent's result, so the removal fails here
    // and counts once more. With a/b/f where f can't be deleted, f counts one error, b is left
    // without a try, and a counts the second.
    if (unlinkat(parent, name, AT_REMOVEDIR) == 0) ++dirs;
    else ++errors;
}

bool DeleteContent(int dir, unsigned& dirs, unsigned& errors, unsigned& files) {
    struct TItem {
        std::string Name;
        bool Folder;
    };
    // The names are gathered before anything is deleted, because POSIX leaves open whether readdir
    // still returns entries removed while it runs. Closing the listing before the descent also
    // saves a descriptor per level.
    std::vector<TItem> items;
    {
        // closedir closes the descriptor it was given, yet `dir` is still needed for the
        // deletions, so the listing runs on a duplicate.
        int fd = fcntl(dir, F_DUPFD_CLOEXEC, 0);
        DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!d) {
            if (fd >= 0) close(fd);
            return true;  // nothing listed, nothing kept: the removal below reports the rest
        }
        while (dirent* e = readdir(d)) {
            if (!IsRealEntry(e->d_name)) continue;
            bool folder = e->d_type == DT_DIR;
            // Some file systems don't fill in d_type; a stat that does not follow links decides
            // then.
            if (e->d_type == DT_UNKNOWN) {
                struct stat st;
                folder = fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            items.push_back({e->d_name, folder});
        }
        closedir(d);
    }
    // Folders first (links to folders are no folders here), then the files and links.
    for (const auto& item : items)
        if (item.Folder) DeleteFolderAt(dir, item.Name.c_str(), dirs, errors, files);
    bool allGone = true;
    for (const auto& item : items) {
        if (item.Folder) continue;
        if (unlinkat(dir, item.Name.c_str(), 0) == 0) {
            ++files;
        } else {
            ++errors;
            allGone = false;
        }
    }
    return allGone;
}

}  // namespace

bool LongForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (LongDirectoryExists(path, true)) return true;
    // Walk from the start, creating what is missing; each call sees one name only.
    TUniqueFd cur;
    size_t start = 0;
    if (path[0] == '/') {
        cur.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!cur) return false;
        start = 1;
    }
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            std::string name = path.substr(start, end - start);
            int base = cur ? cur.Get() : AT_FDCWD;
            int fd = openat(base, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                // EEXIST is no failure: another process may have created the name since the open.
                // The second open shows whether it is a folder.
                if (mkdirat(base, name.c_str(), 0777) != 0 && errno != EEXIST) return false;
                fd = openat(base, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            }
            if (fd < 0) return false;
            cur.Reset(fd);
        }
        start = end + 1;
    }
    return LongDirectoryExists(path, true);
}

bool LongDirectoryExists(const std::string& path, bool followLink) {
    TStatInfo info;
    return StatPath(path, followLink, info) == 0 && info.IsDir();
}

bool LongFileExists(const std::string& path, bool followLink) {
    TStatInfo info;
    return StatPath(path, followLink, info) == 0 && !info.IsDir();
}

int LongFileGetAttr(const std::string& path, bool followLink) {
    TStatInfo info;
    if (StatPath(path, followLink, info) != 0) return -1;
    return AttrFromMode(info.Mode, LastName(path));
}

int LongFileSetAttr(const std::string& path, int attr, bool followLink) {
    TPathAt at;
    int err = ResolvePathAt(path, at);
    if (err != 0) return err;
    struct stat st;
    if (fstatat(at.Fd(), at.Name(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return 0;  // a link has no permission bits of its own
    uint32_t mode = ModeForAttr(st.st_mode, attr, ProcessUmask());
    if (mode == (st.st_mode & 07777)) return 0;
    if (followLink) return fchmodat(at.Fd(), at.Name(), mode, 0) == 0 ? 0 : errno;
    if (fchmodat(at.Fd(), at.Name(), mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    // Not every system can chmod without following links. The plain call serves then, as the entry
    // was seen above not to be a link.
    if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    return fchmodat(at.Fd(), at.Name(), mode, 0) == 0 ? 0 : errno;
}

bool GetEntryData(const std::string& path, bool followLink, TFindData& data) {
    TStatInfo info;
    data = TFindData{};
    if (StatPath(path, followLink, info) != 0) return false;
    FillFindData(info, LastName(path), data);
    return true;
}

// For a folder the result is false, yet `data` holds the folder's values.
bool GetFindData(const std::string& path, TFindData& data) {
    return GetEntryData(path, false, data) && !data.IsDir();
}

uint64_t GetFileSize64(const std::string& path) {
    TFindData data;
    return GetFindData(path, data) ? data.Size : 0;
}

bool GetLinkTarget(const std::string& path, std::string& target) {
    target.clear();
    TPathAt at;
    if (ResolvePathAt(path, at) != 0) return false;
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlinkat(at.Fd(), at.Name(), buf.data(), buf.size());
        if (n < 0) return false;
        // readlinkat neither ends the text with a null nor tells that it was cut. A result that
        // fills the buffer may be cut, so it is read again with 1024 bytes, then 4096 and so on; a
        // byte to spare proves it whole.
        if (static_cast<size_t>(n) < buf.size()) {
            target.assign(buf.data(), static_cast<size_t>(n));
            return !target.empty();
        }
        buf.resize(buf.size() * 4);
    }
}

bool IsReparseDir(const std::string& path, bool loopCheck) {
    TStatInfo info;
    if (StatPath(path, false, info) != 0 || !info.IsLink()) return false;
    if (!loopCheck) return true;
    std::string target;
    if (!GetLinkTarget(path, target)) return false;
    std::string self = path;
    while (self.size() > 1 && self.back() == '/') self.pop_back();
    // A relative target counts from the link's own folder: "/a/b/l" pointing to ".." becomes
    // "/a/b/..", then "/a", and as the link lies below that, it is a loop. GetLinkTarget returns
    // true only for a target that is not empty, so target[0] exists.
    if (target[0] != '/') {
        size_t slash = self.rfind('/');
        std::string folder = slash == std::string::npos ? "." : self.substr(0, slash + 1);
        target = AddPathDelim(folder) + target;
    }
    // Relative paths are compared from the current folder.
    return IsSameOrBelow(Normalize(self), Normalize(target));
}

bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    if (outer.empty()) return false;
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
    // The match must end at a component: "/a/bc" begins with "/a/b", but the next character is
    // "c", so it does not lie below. An outer path of "/" ends with the delimiter itself.
    return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

std::string RealPath(const std::string& path) {
    const std::string abs = Normalize(path);
    // The deepest prefix that resolves, then the rest as it stands.
    for (size_t cut = abs.size();;) {
        const std::string prefix = cut == 0 ? std::string("/") : abs.substr(0, cut);
        std::unique_ptr<char, decltype(&std::free)> real(realpath(prefix.c_str(), nullptr), &std::free);
        if (real) {
            std::string out = real.get();
            // With "/data/new/x" where only "/data" exists, cut goes from 11 to 9 to 5, and
            // "new/x" from offset 6 is appended to the resolved "/data".
            if (cut < abs.size()) out = AddPathDelim(out) + abs.substr(cut + 1);
            return out;
        }
        if (cut == 0) return abs;
        cut = abs.rfind('/', cut - 1);
        if (cut == std::string::npos) return abs;
    }
}

bool IsRealEntry(std::string_view name) { return name != "." && name != ".."; }

bool IsDirEmpty(const std::string& dir) {
    TDirEnum e;
    TFindData entry;
    return e.Open(dir) != 0 || !e.Next(entry);
}

void DeleteDirTree(const std::string& base, const std::string& sub, unsigned& dirs, unsigned& errors,
                   unsigned& files) {
    const std::string dir = sub.empty() ? base : AddPathDelim(base) + sub;
    if (!LongDirectoryExists(dir, true)) return;
    TPathAt at;
    if (ResolvePathAt(dir, at) != 0) return;
    TStatInfo self;
    if (StatAt(at.Fd(), at.Name(), false, self) != 0) return;
    if (self.IsLink()) {
        // The folder asked for is itself a link: its target's content goes, then the link.
        int fd = OpenForEmptying(at.Fd(), at.Name(), true);
        if (fd < 0) {
            ++errors;
            return;
        }
        TUniqueFd d(fd);
        if (!DeleteContent(d.Get(), dirs, errors, files)) return;
        // The link is removed as a file would be, but counted in `dirs`, since it was named as the
        // folder to delete.
        if (unlinkat(at.Fd(), at.Name(), 0) == 0) ++dirs;
        else ++errors;
        return;
    }
    DeleteFolderAt(at.Fd(), at.Name(), dirs, errors, files);
}

// ---- enumeration ----

struct TDirEnum::TState {
    DIR* Dir = nullptr;
    ~TState() {
        if (Dir) closedir(Dir);
    }
};

TDirEnum::TDirEnum() = default;
TDirEnum::~TDirEnum() = default;

int TDirEnum::Open(const std::string& dir, TEntryData what) {
    // Lets one object be opened again. The filter of WantDataOf is not touched, so it may be set
    // before.
    Close();
    FWhat = what;
    int fd = OpenLong(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return FError = errno;
    DIR* d = fdopendir(fd);
    if (!d) {
        // Saved before close, which may change errno. After a failed fdopendir the descriptor
        // still has to be closed here.
        FError = errno;
        close(fd);
        return FError;
    }
    FState = std::make_unique<TState>();
    FState->Dir = d;
    FError = 0;
    return 0;
}

bool TDirEnum::Next(TFindData& entry) {
    if (!FState) return false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        dirent* e = readdir(FState->Dir);
        if (!e) {
            FError = errno;
            return false;
        }
        if (!IsRealEntry(e->d_name)) continue;
        const int dir = dirfd(FState->Dir);
        TStatInfo info;
        const bool kindKnown = e->d_type != DT_UNKNOWN;
        if (FWhat == TEntryData::edKind && kindKnown && !(e->d_type == DT_REG && FWantData && FWantData(e->d_name))) {
            // DTTOIF turns the listing's type into the file type bits of a mode. S_IWUSR is added
            // so that the entry is not taken for read-only, as its permissions were not read.
            info.Mode = DTTOIF(e->d_type) | S_IWUSR;
        } else {
            int err = StatAt(dir, e->d_name, false, info);
            if (err == ENOENT) continue;  // gone meanwhile
            if (err != 0) {
                // Listed but not readable (no search right on the folder): the kind from the listing.
                info = TStatInfo{};
                info.Mode = DTTOIF(e->d_type) | S_IWUSR;
            }
        }
        FillFindData(info, e->d_name, entry);
        if (entry.IsLink()) {
            TStatInfo target;
            // This stat follows the link; a dangling one makes it fail and gives false.
            entry.LinkToDir = StatAt(dir, e->d_name, true, target) == 0 && target.IsDir();
        }
        return true;
    }
}

// FError is kept, so Error can still be asked after closing.
void TDirEnum::Close() { FState.reset(); }

}  // namespace qv
