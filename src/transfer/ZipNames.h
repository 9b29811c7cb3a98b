#pragma once
// Member names of zip archives.
#include <cstdint>
#include <string>

namespace qv {

// The host byte of "version made by" for archives written on Unix.
inline constexpr uint8_t ZipHostUnix = 3;

// The stored name bytes as UTF-8 in native form (see ToNativeRelative: "\" and "/" become "/",
// "." components are dropped). The bytes are UTF-8 already with flag bit 11, and also without it
// when the archive was made on Unix (`versionMadeBy`'s host byte) and they are valid UTF-8, as zip
// on Linux writes them; any other name goes through the OEM table.
std::string DecodeZipName(const std::string& raw, uint16_t gpFlag, uint16_t versionMadeBy);

// A directory entry: the stored name ends in "/" or "\".
bool IsZipDirName(const std::string& raw);

}  // namespace qv
