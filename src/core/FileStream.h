#pragma once
// A stream over an open file of the operating system.
//
// Read returns the n bytes asked for unless the file ends first (then fewer, 0 at the end).
// Write writes all n bytes, with one exception: when the medium is full (ENOSPC, or EDQUOT when
// the user's quota is used up) it returns how many bytes were written before that happened, which
// may be 0; the callers report such a short write as "Low disk space". Both retry after EINTR.
// Every other failure of the operating system raises EStreamError carrying errno.
//
// The factories accept paths of any length (longer ones are reached piece by piece) and return
// nullptr with errno in `err` when the file cannot be opened.
#include <memory>
#include <string>

#include "core/NativeHandle.h"
#include "core/Stream.h"

namespace qv {

class TFileStream final : public TStream {
public:
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // An existing regular file for reading; symbolic links are followed. Anything else is refused
    // without waiting: a folder with EISDIR, a FIFO, socket or device with EINVAL (a FIFO without a
    // writer would block an open for ever, a device could be changed by one).
    static std::unique_ptr<TFileStream> OpenRead(const std::string& path, int& err);
    // OpenRead for a file the caller has just found to be a regular file, not a link (its entry
    // looked at without following links): the look before the open is left out, and where the
    // system can open without following a link, a link put there meanwhile is refused (ELOOP).
    // Anything else there now is refused as OpenRead refuses it. `size` gets the size of the
    // file that was opened.
    static std::unique_ptr<TFileStream> OpenSeenFile(const std::string& path, int& err, int64_t& size);
    // A new or truncated file for writing, mode 0666 less the umask; symbolic links are followed.
    static std::unique_ptr<TFileStream> Create(const std::string& path, int& err);
    // Takes ownership of an open file (closed with the stream); nullptr and an error for no file.
    // `position` is where the file stands when the caller knows it (0 for a file just created);
    // -1 asks the system.
    static std::unique_ptr<TFileStream> FromHandle(TNativeHandle file, int& err, int64_t position = -1);

    size_t Read(void* buffer, size_t n) override;
    size_t Write(const void* buffer, size_t n) override;
    int64_t Position() const override { return FPos; }
    void Seek(int64_t position) override;
    int64_t Size() const override;

    TNativeHandle Handle() const { return FFile; }
    // Closes the file now; returns 0 or errno (a late write error may show only here).
    int Close();

    // Only the factories can make the key; the constructor is public for std::make_unique.
    class TKey {
        friend class TFileStream;
        TKey() = default;
    };
    TFileStream(TKey, TNativeHandle file, int64_t position) : FFile(file), FPos(position) {}

private:
    TNativeHandle FFile;
    int64_t FPos;
};

}  // namespace qv
