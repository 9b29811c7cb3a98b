#pragma once
// Member names of zip archives.
#include <cstdint>
#include <string>

namespace qv {

// The stored name bytes as UTF-8 with native delimiters: UTF-8 already with flag bit 11, otherwise
// through the OEM table; "\" and "/" both become the native delimiter.
std::string DecodeZipName(const std::string& raw, uint16_t gpFlag);

// A directory entry: the stored name ends in "/" or "\".
bool IsZipDirName(const std::string& raw);

}  // namespace qv
