/*
 * Answers questions about sizes, times, links and folder contents with POSIX calls. The size and
 * time lookups go through StatLong, which resolves a path to a descriptor and a name, while
 * ListFolder looks at entries relative to the folder it has opened. RealPath cleans the path as
 * text before it asks the system. Failures come back as 0, false or an unresolved path, without
 * the system's error code.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "core/FileTimes.h"
#include "core/LongPathAt.h"
#include "restore/RestoreFs.h"

namespace qv::rfs {

namespace {

bool StatLong(const std::string& path, struct stat& st, bool follow) {
    TPathAt at;
    if (ResolvePathAt(path, at) != 0) return false;
    return fstatat(at.Fd(), at.Name(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// Uses the same FileTimeToUnix conversion as the restore's own source times, so both kinds of
// value can be compared.
uint32_t UnixOf(const struct timespec& ts) {
    return FileTimeToUnix(UnixToFileTime(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec)));
}

}  // namespace

int64_t FileSize(const std::string& path) {
    struct stat st;
    // A folder gives 0 like a missing file, so 0 does not prove that nothing is there.
    if (!StatLong(path, st, true) || S_ISDIR(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

uint32_t FileWriteUnix(const std::string& path) {
    struct stat st;
    if (!StatLong(path, st, true)) return 0;
    return UnixOf(st.st_mtim);
}

bool SourceSizeAndTime(const std::string& path, int64_t& size, uint32_t& time) {
    struct stat st;
    if (!StatLong(path, st, false)) {
        size = 0;
        time = 0;
        return false;
    }
    size = static_cast<int64_t>(st.st_size);
    time = UnixOf(st.st_mtim);
    return true;
}

std::string RealPath(const std::string& path) {
    // Absolute and lexically normalised first.
    std::string abs = path;
    if (abs.empty() || abs[0] != kPathDelim) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) abs = AddDelim(cwd) + abs;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= abs.size()) {
        size_t j = abs.find(kPathDelim, i);
        if (j == std::string::npos) j = abs.size();
        std::string c = abs.substr(i, j - i);
        // ".." drops the component before it as text, before links are resolved: "/a/link/../b"
        // becomes "/a/b" wherever the link points. At the root it has no effect.
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    // Resolve the deepest existing prefix; append the rest.
    for (size_t n = parts.size() + 1; n-- > 0;) {
        std::string prefix;
        for (size_t k = 0; k < n; ++k) prefix += kPathDelim + parts[k];
        if (prefix.empty()) prefix = "/";
        std::unique_ptr<char, decltype(&std::free)> r(realpath(prefix.c_str(), nullptr), &std::free);
        // Any failure moves on to the next shorter prefix, down to "/". If only "/data" exists and
        // links to "/mnt/d", "/data/new/x" fails twice, then gives "/mnt/d/new/x".
        if (!r) continue;
        std::string out = r.get();
        for (size_t k = n; k < parts.size(); ++k) {
            if (out.empty() || out.back() != kPathDelim) out += kPathDelim;
            out += parts[k];
        }
        return out;
    }
    return abs;
}

bool ListFolder(const std::string& path, std::vector<TDirEntry>& out, bool withTimes) {
    out.clear();
    const int fd = OpenLong(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    // Once fdopendir succeeds, the stream owns fd and closedir ends both; only on failure must it
    // be closed here.
    if (!d) {
        ::close(fd);
        return false;
    }
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        TDirEntry entry;
        entry.Name = n;
        entry.Hidden = n[0] == '.';
        unsigned char type = e->d_type;
        struct stat st;
        bool haveStat = false;
        // Some file systems do not report a type, so the entry is then looked at even when no
        // times are wanted.
        if (type == DT_UNKNOWN || withTimes) {
            if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                haveStat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
        }
        entry.IsDir = type == DT_DIR;
        entry.IsLink = type == DT_LNK;
        if (entry.IsLink) {
            // A link to a folder is a folder link (never entered); a link to a file is read as the file.
            struct stat target;
            // A link to a folder ends with both IsDir and IsLink set, so code that descends must
            // test IsLink too. It keeps its own time, as does a link whose target is missing.
            if (fstatat(fd, n, &target, 0) == 0) {
                if (S_ISDIR(target.st_mode)) entry.IsDir = true;
                else if (withTimes) st = target;
            }
        }
        if (withTimes && haveStat) entry.WriteTime = UnixOf(st.st_mtim);
        out.push_back(std::move(entry));
    }
    closedir(d);
    return true;
}

}  // namespace qv::rfs
