/*
 * Reads and writes files through POSIX descriptors, keeping its own count of the position so that
 * asking for it needs no system call. A factory opens or takes over a descriptor and hands it to
 * the stream, which closes it in Close or else in the destructor. Reading and writing loop until
 * the request is met, the file ends or the medium is full. The count is right only while nobody
 * else moves the descriptor's offset.
 */
#include "core/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/LongPathAt.h"

namespace qv {

namespace {

std::string ErrorText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

bool MediumFull(int err) { return err == ENOSPC || err == EDQUOT; }

}  // namespace

TFileStream::~TFileStream() {
    if (FFile >= 0) ::close(FFile);
}

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& path, int& err) {
    TPathAt at;
    err = ResolvePathAt(path, at);
    if (err != 0) return nullptr;
    // Only a regular file is opened at all; the open cannot wait either, should the entry have been
    // replaced by a FIFO in between, and is checked once more on the descriptor.
    struct stat st;
    if (fstatat(at.Fd(), at.Name(), &st, 0) != 0) {
        err = errno;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // O_NONBLOCK lets the open return at once even for a FIFO without a writer; F_SETFL with 0
    // below switches it off again. O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = openat(at.Fd(), at.Name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return nullptr;
    }
    err = 0;
    return std::make_unique<TFileStream>(TKey(), fd, 0);
}

std::unique_ptr<TFileStream> TFileStream::OpenSeenFile(const std::string& path, int& err, int64_t& size) {
    // Stays -1 on each failure path, so a failure can't be taken for an empty file.
    size = -1;
    TPathAt at;
    err = ResolvePathAt(path, at);
    if (err != 0) return nullptr;
    // Without following a link and without waiting (should a FIFO have been put there); the
    // descriptor shows what was opened, and reads of it block as reads of a file should.
    int fd = openat(at.Fd(), at.Name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return nullptr;
    }
    err = 0;
    size = static_cast<int64_t>(st.st_size);
    return std::make_unique<TFileStream>(TKey(), fd, 0);
}

std::unique_ptr<TFileStream> TFileStream::Create(const std::string& path, int& err) {
    int fd = OpenLong(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    err = 0;
    return std::make_unique<TFileStream>(TKey(), fd, 0);
}

std::unique_ptr<TFileStream> TFileStream::FromHandle(int fd, int& err, int64_t position) {
    if (fd < 0) {
        err = EBADF;
        return nullptr;
    }
    // A descriptor that can't seek, such as a pipe, makes lseek fail, and the count then starts at
    // 0.
    off_t pos = position >= 0 ? static_cast<off_t>(position) : lseek(fd, 0, SEEK_CUR);
    err = 0;
    return std::make_unique<TFileStream>(TKey(), fd, pos < 0 ? 0 : pos);
}

size_t TFileStream::Read(void* buffer, size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(FFile, p + done, n - done);
        if (got < 0) {
            // A signal came before this call read a byte; the same piece is asked for again.
            if (errno == EINTR) continue;
            int e = errno;
            throw EStreamError(ErrorText("read", e), e);
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    FPos += static_cast<int64_t>(done);
    return done;
}

size_t TFileStream::Write(const void* buffer, size_t n) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(FFile, p + done, n - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            // Not raised: the caller sees the short count, for example 4096 of 10000 bytes, and
            // the position moves by the same 4096.
            if (MediumFull(e)) break;
            // Earlier rounds may have written something; the position takes that in before the
            // error is raised.
            FPos += static_cast<int64_t>(done);
            throw EStreamError(ErrorText("write", e), e);
        }
        if (put == 0) break;  // nothing taken and no error: treat as full
        done += static_cast<size_t>(put);
    }
    FPos += static_cast<int64_t>(done);
    return done;
}

void TFileStream::Seek(int64_t position) {
    if (position < 0) throw EStreamError("seek before start", EINVAL);
    if (lseek(FFile, static_cast<off_t>(position), SEEK_SET) < 0) {
        int e = errno;
        throw EStreamError(ErrorText("seek", e), e);
    }
    // Changed only after lseek succeeded, so a failed seek leaves the count as it was.
    FPos = position;
}

int64_t TFileStream::Size() const {
    struct stat st;
    if (fstat(FFile, &st) != 0) {
        int e = errno;
        throw EStreamError(ErrorText("stat", e), e);
    }
    return static_cast<int64_t>(st.st_size);
}

int TFileStream::Close() {
    if (FFile < 0) return 0;
    int rc = ::close(FFile);
    // Cleared even when close failed: Linux releases the number all the same, and a second close
    // could hit a file opened since.
    FFile = -1;
    return rc == 0 ? 0 : errno;
}

}  // namespace qv
