// Settings-file I/O on POSIX: read whole, write to a temporary file beside it, fsync, rename.
#include "startup/IniFileIo.h"

#include "core/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

int WriteAllBytes(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// The file a link at `path` points to, so that the rename replaces that file and not the link.
std::string ResolvedPath(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;  // a dangling link is replaced as an entry
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int SyncPath(const std::string& path, int flags) {
    TUniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (!fd) return errno;
    if (::fsync(fd.Get()) != 0 && errno != EINVAL) return errno;  // EINVAL: nothing to flush
    return fd.Close();
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& content) {
    content.clear();
    // Without O_NONBLOCK a named pipe of that name would hold the start until someone writes to it.
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return errno;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    std::vector<char> buf(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            content.clear();
            return errno;
        }
        if (n == 0) break;
        content.append(buf.data(), static_cast<size_t>(n));
    }
    return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view content) {
    const std::string target = ResolvedPath(path);
    const std::string folder = FolderOf(target);
    const std::string name = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (name.empty()) return EISDIR;

    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) return EISDIR;

    // A hidden name of our own beside the file, made unique by mkostemp (never a fixed name).
    std::string temp = (folder == "/" ? std::string() : folder) + "/." + name + ".XXXXXX";
    TUniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return errno;
    int err = 0;
    if (existed && ::fchmod(fd.Get(), old.st_mode & 07777) != 0) err = errno;
    if (!err) err = WriteAllBytes(fd.Get(), content);
    if (!err && ::fsync(fd.Get()) != 0) err = errno;
    if (!err) err = fd.Close();
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        fd.Reset();
        ::unlink(temp.c_str());
    }
    return err;
}

int SyncFileAndFolder(const std::string& path) {
    const std::string target = ResolvedPath(path);
    if (const int err = SyncPath(target, O_RDONLY)) return err;
    return SyncPath(FolderOf(target), O_RDONLY | O_DIRECTORY);
}

}  // namespace qv
