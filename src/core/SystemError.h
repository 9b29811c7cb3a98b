#pragma once
// The operating system's error numbers: errno values on POSIX systems, Windows error codes on
// Windows. Portable code never names a number of one system; it uses the names and tests below.
#include <string>

namespace qv {

// The system's text for an error number, as it gives it (in its own language setting):
// "Permission denied" for EACCES; any thread.
std::string SystemErrorText(int err);

// The numbers that portable code hands on as a cause of its own.
extern const int errNoEntry;       // no such file or folder (ENOENT)
extern const int errNotFolder;     // a file where a folder was needed on the way (ENOTDIR)
extern const int errIsFolder;      // a folder where a file was needed (EISDIR)
extern const int errNotSupported;  // the system cannot do this here (ENOSYS)
extern const int errMediumFull;    // no space left on the medium (ENOSPC)
extern const int errInvalid;       // an argument or an entry of the wrong kind (EINVAL)

// The entry is not there: errNoEntry, or another number by which the system says so (on Windows
// also a missing folder on the way, drive or share).
bool IsNoEntryError(int err);
// The medium, or the user's quota on it, is full.
bool IsMediumFullError(int err);

}  // namespace qv
