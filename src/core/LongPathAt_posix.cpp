#include "core/LongPathAt.h"

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace qv {

namespace {
// Longest piece handed to the kernel, leaving room for the terminating NUL.
constexpr size_t MaxPiece = PATH_MAX - 1;
}  // namespace

int ResolvePathAt(std::string_view path, TPathAt& out) {
    out.Dir.Reset();
    out.Rest.clear();
    if (path.empty()) return ENOENT;
    if (path.size() <= MaxPiece) {
        out.Rest.assign(path);
        return 0;
    }
    size_t pos = 0;
    while (path.size() - pos > MaxPiece) {
        std::string_view window = path.substr(pos, MaxPiece);
        size_t cut = window.rfind('/');
        if (cut == std::string_view::npos) return ENAMETOOLONG;  // one name longer than the limit
        std::string piece(path.substr(pos, cut == 0 ? 1 : cut));  // "/" alone when the path is absolute
        int fd = openat(out.Fd(), piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        out.Dir.Reset(fd);
        pos += cut + 1;
        while (pos < path.size() && path[pos] == '/') ++pos;
    }
    out.Rest.assign(path.substr(pos));
    if (out.Rest.empty()) out.Rest = ".";
    return 0;
}

int OpenLong(std::string_view path, int flags, mode_t mode) {
    TPathAt at;
    int err = ResolvePathAt(path, at);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return openat(at.Fd(), at.Name(), flags | O_CLOEXEC, mode);
}

mode_t ProcessUmask() {
    // Linux reports the mask in /proc; without it, set and restore it (briefly visible to other
    // threads, hence only as the fallback).
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned m;
            if (std::sscanf(line, "Umask: %o", &m) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(m & 0777);
            }
        }
        std::fclose(f);
    }
    mode_t m = umask(022);
    umask(m);
    return m;
}

}  // namespace qv
