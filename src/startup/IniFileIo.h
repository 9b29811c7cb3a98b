#pragma once
// The platform half of the settings file: reading it whole, replacing it atomically, flushing it.
#include <string>
#include <string_view>

namespace qv {

// The whole content of a regular file (links followed). 0, a number IsNoEntryError knows for no
// file, or another error number of the system (errIsFolder for a folder, errInvalid for anything
// else that is not a regular file, such as a named pipe).
int ReadWholeFile(const std::string& path, std::string& content);

// Writes `content` to a new temporary file in the file's folder, flushes it to disk and renames it
// over `path`; a symbolic link at `path` is followed, so the file it points to is replaced and the
// link stays. An existing file's permission bits are kept; a new file gets 0600. 0 or the system's
// error number; on failure the temporary file is removed and the old file is untouched.
int ReplaceFileAtomically(const std::string& path, std::string_view content);

// Flushes the file and its folder entry to disk. 0 or the system's error number.
int SyncFileAndFolder(const std::string& path);

}  // namespace qv
