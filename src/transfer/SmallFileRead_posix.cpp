/*
 * Reads a small regular file whole through one descriptor and later asks that same descriptor
 * whether the file has changed. The stat is taken before the bytes, so a write that lands during
 * the read differs from the recorded state when SmallFileUnchanged compares it. Read is set last,
 * so a failed attempt leaves it false.
 */
#include "transfer/SmallFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/FsStat_posix.h"

namespace qv {

namespace {

bool StatOpen(int fd, struct statx& sx) {
    return statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
}

}  // namespace

bool ReadSmallFile(TSmallFile& file, size_t limit) {
    ForgetSmallFile(file);
    // Without following a link and without waiting (should a FIFO have been put there).
    const int fd = open(file.Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // Owns the descriptor from here on: each early return closes it, and only a complete read
    // moves it into the file.
    TOwnedHandle handle(fd);
    struct statx sx;
    if (!StatOpen(fd, sx) || !S_ISREG(sx.stx_mode) || sx.stx_size > limit) return false;
    const size_t size = static_cast<size_t>(sx.stx_size);
    // A file of 20000 bytes gets a buffer of 32768, which then also serves one of 30000. An empty
    // file needs none.
    if (file.Capacity < size) {
        // In steps, so that a buffer used again mostly fits the next file.
        file.Capacity = (size + 0x3FFF) & ~static_cast<size_t>(0x3FFF);
        file.Buffer = std::make_unique_for_overwrite<uint8_t[]>(file.Capacity);
    }
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, file.Buffer.get() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        // Zero here means the file became shorter after the stat.
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    TStatInfo info;
    InfoFromStatx(sx, info);
    FillFindData(info, LastName(file.Path), file.Entry);
    file.Size = sx.stx_size;
    file.ChangeSec = sx.stx_ctime.tv_sec;
    file.ChangeNsec = sx.stx_ctime.tv_nsec;
    file.WriteSec = sx.stx_mtime.tv_sec;
    file.WriteNsec = sx.stx_mtime.tv_nsec;
    file.Handle = std::move(handle);
    file.Read = true;
    return true;
}

bool SmallFileUnchanged(const TSmallFile& file) {
    if (!file.Read || !file.Handle) return false;
    struct statx sx;
    if (!StatOpen(file.Handle.Get(), sx)) return false;
    // An open descriptor keeps a removed file readable, so the link count has to be looked at too.
    return sx.stx_nlink > 0 && sx.stx_size == file.Size && sx.stx_ctime.tv_sec == file.ChangeSec &&
           sx.stx_ctime.tv_nsec == file.ChangeNsec && sx.stx_mtime.tv_sec == file.WriteSec &&
           sx.stx_mtime.tv_nsec == file.WriteNsec;
}

}  // namespace qv
