#pragma once
// A small source file read whole ahead of its turn, and what is needed at its turn to know that it
// is still the file that was read: the open handle and the state of the file when it was read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/FileSystem.h"
#include "core/NativeHandle.h"

namespace qv {

class TPendingFile;
class TTargetDir;

struct TSmallFile {
    TSmallFile();
    ~TSmallFile();
    TSmallFile(const TSmallFile&) = delete;
    TSmallFile& operator=(const TSmallFile&) = delete;

    std::string Path;
    // The entry as a look at the path without following a link would have given it, taken before
    // the data was read (so the access time is the one from before the read).
    TFindData Entry;
    bool Read = false;  // opened as a regular file and read whole; nothing else is kept otherwise
    TOwnedHandle Handle;
    // What changes when the file is written, truncated, replaced or removed.
    uint64_t Size = 0;
    int64_t ChangeSec = 0;
    uint32_t ChangeNsec = 0;
    int64_t WriteSec = 0;
    uint32_t WriteNsec = 0;
    // The bytes; Capacity stays with the object when it is used again.
    std::unique_ptr<uint8_t[]> Buffer;
    size_t Capacity = 0;
    // Where a restore will put it (not owned; null: nowhere given), and its pending target there,
    // made and written ahead when the file system can hold it unnamed (nothing shows in the folder
    // until it is committed; dropping it leaves no trace).
    const TTargetDir* Dir = nullptr;
    std::string Name;
    std::unique_ptr<TPendingFile> Pending;

    std::span<const uint8_t> Data() const { return {Buffer.get(), static_cast<size_t>(Size)}; }
};

// Opens `file.Path` as a regular file without following a link or waiting, and reads it whole when
// it holds at most `limit` bytes. True when file.Read; false for anything else (missing, a link,
// not a regular file, larger, unreadable, shorter than it said): the file is then read at its turn
// as any other, and what fails then is reported then. A platform without it returns false.
bool ReadSmallFile(TSmallFile& file, size_t limit);

// At the file's turn: true when the file read is still there, unchanged (same size, write and
// change times, and still linked under a name). The handle stays open.
bool SmallFileUnchanged(const TSmallFile& file);

// Closes the handle, drops a pending target and forgets the file; the buffer is kept for the next one.
void ForgetSmallFile(TSmallFile& file);

}  // namespace qv
