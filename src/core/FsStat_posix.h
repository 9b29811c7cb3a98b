#pragma once
// One statx call giving what the file helpers need: mode, size, the three times (birth time where
// the file system keeps it, else the modification time) and the attribute word.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "core/FileAttr.h"
#include "core/FileSystem.h"
#include "core/FileTimes.h"

namespace qv {

struct TStatInfo {
    uint32_t Mode = 0;
    uint64_t Size = 0;
    TFileTime CreationTime = 0;
    TFileTime LastAccessTime = 0;
    TFileTime LastWriteTime = 0;
    bool IsDir() const { return S_ISDIR(Mode); }
    bool IsLink() const { return S_ISLNK(Mode); }
};

inline TFileTime FromStatxTime(const struct statx_timestamp& t) {
    return UnixToFileTime(t.tv_sec, t.tv_nsec);
}

// What a statx call asked for STATX_BASIC_STATS | STATX_BTIME gave.
inline void InfoFromStatx(const struct statx& sx, TStatInfo& out) {
    out.Mode = sx.stx_mode;
    out.Size = sx.stx_size;
    out.LastAccessTime = FromStatxTime(sx.stx_atime);
    out.LastWriteTime = FromStatxTime(sx.stx_mtime);
    out.CreationTime = (sx.stx_mask & STATX_BTIME) ? FromStatxTime(sx.stx_btime) : out.LastWriteTime;
}

// Returns 0 or errno. `name` may be "" with AT_EMPTY_PATH semantics for an open descriptor.
inline int StatAt(int dirFd, const char* name, bool followLink, TStatInfo& out) {
    struct statx sx;
    int flags = AT_NO_AUTOMOUNT | (followLink ? 0 : AT_SYMLINK_NOFOLLOW) | (*name ? 0 : AT_EMPTY_PATH);
    if (statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
    InfoFromStatx(sx, out);
    return 0;
}

// The last name of a path ("" for "/").
inline std::string_view LastName(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The attribute word of an entry with this mode and name.
inline int AttrFromMode(uint32_t mode, std::string_view name) {
    int attr = 0;
    if (S_ISLNK(mode)) attr |= faReparsePoint;
    else if (S_ISDIR(mode)) attr |= faDirectory;
    else if (S_ISREG(mode)) attr |= faArchive;
    if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0) attr |= faReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
    return attr;
}

// The permission bits after writing `attr` over `mode`: read-only removes every write bit;
// clearing it gives back the write bits the umask allows (the owner's at least) to an entry
// that has none for its owner, and leaves a writable entry as it is.
inline uint32_t ModeForAttr(uint32_t mode, int attr, uint32_t umask) {
    uint32_t perm = mode & 07777;
    if (attr & faReadOnly) return perm & ~0222u;
    if (perm & S_IWUSR) return perm;
    return perm | S_IWUSR | (0222u & ~umask);
}

// The listing's record of an entry with these facts.
inline void FillFindData(const TStatInfo& info, std::string_view name, TFindData& data) {
    data.Attr = AttrFromMode(info.Mode, name);
    data.CreationTime = info.CreationTime;
    data.LastAccessTime = info.LastAccessTime;
    data.LastWriteTime = info.LastWriteTime;
    data.Size = S_ISREG(info.Mode) ? info.Size : 0;
    data.Name.assign(name);
    data.LinkToDir = false;
}

}  // namespace qv
