#pragma once
// The file attribute word the backup and restore logic reason with.
// On POSIX systems it is derived from the file mode and the name; only the read-only bit can be
// written (it clears or restores the write permission bits), the others are accepted and ignored.
#include <cstdint>

namespace qv {

inline constexpr int faReadOnly = 0x01;      // no write permission for the owner
inline constexpr int faHidden = 0x02;        // the name begins with "."
inline constexpr int faSystem = 0x04;        // never set here
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;       // a regular file
inline constexpr int faReparsePoint = 0x400; // a symbolic link (links are not followed)
inline constexpr int faAnyFile = 0x1FF;

}  // namespace qv
