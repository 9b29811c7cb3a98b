// A stream over an open file on Windows (ReadFile, WriteFile on a HANDLE).
#include "core/FileStream.h"

#include <windows.h>

#include "core/SystemError.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

std::string ErrorText(const char* what, int err) { return std::string(what) + ": " + SystemErrorText(err); }

int LastError() { return static_cast<int>(GetLastError()); }

// Reads and writes go in pieces a DWORD can count.
constexpr size_t kMaxPiece = 1u << 30;

}  // namespace

// Win32 functions signal a missing handle by INVALID_HANDLE_VALUE or by null, depending on the
// function, so both mean that there is nothing to close.
TFileStream::~TFileStream() {
    if (FFile != INVALID_HANDLE_VALUE && FFile != nullptr) CloseHandle(FFile);
}

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& path, int& err) {
    const std::wstring longPath = LongPathW(path);
    // An empty conversion result is not passed to the system; it becomes errNoEntry below, since
    // GetLastError need not hold a code that belongs to it.
    const DWORD attr = longPath.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(longPath.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) {
        err = longPath.empty() ? errNoEntry : LastError();
        return nullptr;
    }
    // A link to a folder is followed and refused like the folder.
    if (attr & FILE_ATTRIBUTE_DIRECTORY) {
        err = errIsFolder;
        return nullptr;
    }
    // Others may read and write the file meanwhile (share mode deny none).
    HANDLE h = CreateFileW(longPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        err = LastError();
        return nullptr;
    }
    // Only a file on a disk: a device or pipe could block or be changed by the read.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        err = (GetFileType(h) == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ? errIsFolder : errInvalid;
        CloseHandle(h);
        return nullptr;
    }
    err = 0;
    return std::make_unique<TFileStream>(TKey(), h, 0);
}

// The look before the open is what refuses a folder here, so it stays; the size comes from the
// handle's own information.
std::unique_ptr<TFileStream> TFileStream::OpenSeenFile(const std::string& path, int& err, int64_t& size) {
    size = -1;
    auto stream = OpenRead(path, err);
    if (!stream) return nullptr;
    LARGE_INTEGER n{};
    // The stream already owns the handle, so returning null here also closes it. The error is
    // fetched before that, because closing may change it.
    if (!GetFileSizeEx(stream->Handle(), &n)) {
        err = LastError();
        return nullptr;
    }
    size = n.QuadPart;
    return stream;
}

std::unique_ptr<TFileStream> TFileStream::Create(const std::string& path, int& err) {
    const std::wstring longPath = LongPathW(path);
    // CREATE_ALWAYS empties an existing file. While the stream is open, others can open the file
    // for reading but not for writing.
    HANDLE h = longPath.empty() ? INVALID_HANDLE_VALUE
                                : CreateFileW(longPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        err = longPath.empty() ? errNoEntry : LastError();
        return nullptr;
    }
    err = 0;
    return std::make_unique<TFileStream>(TKey(), h, 0);
}

std::unique_ptr<TFileStream> TFileStream::FromHandle(TNativeHandle file, int& err, int64_t position) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        err = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // pos starts at 0, so a handle whose position the system can't give counts from there. A
    // position from the caller is believed as it is; the file pointer is neither moved nor
    // checked.
    LARGE_INTEGER zero{}, pos{};
    if (position >= 0) pos.QuadPart = position;
    else SetFilePointerEx(file, zero, &pos, FILE_CURRENT);
    err = 0;
    return std::make_unique<TFileStream>(TKey(), file, pos.QuadPart);
}

size_t TFileStream::Read(void* buffer, size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        DWORD got = 0;
        // If each call fills its piece, a request for 2.5 GiB goes as 1 GiB, 1 GiB and 0.5 GiB. A
        // shorter answer just leads to another round for the rest.
        const DWORD piece = static_cast<DWORD>(std::min(n - done, kMaxPiece));
        if (!ReadFile(FFile, p + done, piece, &got, nullptr)) {
            const int e = LastError();
            // Both codes mean that no more data will come, at the end of a file or when a pipe's
            // writer has closed its end; what was read so far is returned as a short count.
            if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) break;
            // The bytes of earlier pieces have already moved the file pointer, so the position
            // follows before the error is raised.
            FPos += static_cast<int64_t>(done);
            throw EStreamError(ErrorText("read", e), e);
        }
        if (got == 0) break;
        done += got;
    }
    FPos += static_cast<int64_t>(done);
    return done;
}

size_t TFileStream::Write(const void* buffer, size_t n) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        DWORD put = 0;
        const DWORD piece = static_cast<DWORD>(std::min(n - done, kMaxPiece));
        if (!WriteFile(FFile, p + done, piece, &put, nullptr)) {
            const int e = LastError();
            // Bytes that a failing call still reports as taken count towards the short result or
            // the position.
            done += put;
            if (IsMediumFullError(e)) break;
            FPos += static_cast<int64_t>(done);
            throw EStreamError(ErrorText("write", e), e);
        }
        if (put == 0) break;  // nothing taken and no error: treat as full
        done += put;
    }
    FPos += static_cast<int64_t>(done);
    return done;
}

void TFileStream::Seek(int64_t position) {
    if (position < 0) throw EStreamError("seek before start", errInvalid);
    LARGE_INTEGER to;
    to.QuadPart = position;
    // FILE_BEGIN makes the offset absolute. A position beyond the end is accepted; the file does
    // not grow until something is written there.
    if (!SetFilePointerEx(FFile, to, nullptr, FILE_BEGIN)) {
        const int e = LastError();
        throw EStreamError(ErrorText("seek", e), e);
    }
    FPos = position;
}

int64_t TFileStream::Size() const {
    // Asked from the system on each call, so growth through another handle shows; the file pointer
    // does not move.
    LARGE_INTEGER size;
    if (!GetFileSizeEx(FFile, &size)) {
        const int e = LastError();
        throw EStreamError(ErrorText("size", e), e);
    }
    return size.QuadPart;
}

int TFileStream::Close() {
    if (FFile == INVALID_HANDLE_VALUE || FFile == nullptr) return 0;
    const BOOL ok = CloseHandle(FFile);
    // Marks the stream closed whatever CloseHandle answered, so that the destructor does not close
    // the same value again, which by then could belong to another object.
    FFile = INVALID_HANDLE_VALUE;
    return ok ? 0 : LastError();
}

}  // namespace qv
