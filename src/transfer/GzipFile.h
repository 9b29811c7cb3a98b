#pragma once
// Gzip backup files (".gz", and ".gze" whose body is an encrypted record holding the deflate data).
// Layout: an RFC 1952 member with two additions: FLG bit 0x20 marks an encrypted body, and a first
// extra subfield with id 1 (when XLEN >= 20) carries the body length and the uncompressed size as
// 64-bit numbers.
#include <cstdint>
#include <string>

#include "core/ResultCodes.h"
#include "core/Stream.h"

namespace qv {

inline constexpr uint8_t GzFlagHcrc = 0x02;
inline constexpr uint8_t GzFlagExtra = 0x04;
inline constexpr uint8_t GzFlagName = 0x08;
inline constexpr uint8_t GzFlagComment = 0x10;
inline constexpr uint8_t GzFlagEncrypted = 0x20;
// CRC32 and ISIZE after the body.
inline constexpr int64_t GzTrailerSize = 8;

// The last extension of the name (from the last dot after the last delimiter), case-insensitive.
bool IsGzFile(const std::string& name);   // ".gz"
bool IsGzeFile(const std::string& name);  // ".gze"
bool IsEncFile(const std::string& name);  // ".enc"

struct TGzFileInfo {
    std::string Filename;   // FNAME, decoded to UTF-8; empty without FNAME
    uint32_t UnixTime = 0;  // MTIME
    uint16_t Attr = 0;      // attributes of the backup file itself (GetGzFileInfo only)
    // Body length: as the size subfield records it, else file size - header - 8. Only recorded:
    // the body always runs from the header to the trailer.
    int64_t CSize = 0;
    // Uncompressed size: from the size subfield (then a hard limit of the output, USizeDeclared),
    // else ISIZE, which is the size modulo 2^32.
    int64_t USize = 0;
    bool USizeDeclared = false;
    bool Encrypted = false; // FLG bit 0x20
};

// Reads the header at the stream's current position and leaves the stream on the first byte of the
// body. Returns an error number without severity bits:
//   0                 success;
//   rcBadGzipHeader 8 fewer than 10 bytes, or not 0x1F 0x8B;
//   rcReadFailed 4    the stream fails or ends inside the header, or leaves no room for the 8-byte
//                     trailer.
// Never reads beyond the end of the stream. The name is decoded from the system's ANSI code page
// when the OS byte is 0, as UTF-8 otherwise.
TResultCode ReadGzipHeader(TStream& stream, std::string& name, uint32_t& mtime, int64_t& csize, int64_t& usize,
                           bool& encrypted);

// The same into the record (USizeDeclared too; Attr is left alone, every other field is reset).
TResultCode ReadGzipHeader(TStream& stream, TGzFileInfo& info);
// ReadGzipHeader into the record; true when it returned 0.
bool ReadGzFileInfo(TStream& stream, TGzFileInfo& info);

// Opens the file for reading, reads its header and, on success, sets Attr from the file.
// False when the file cannot be opened or its header is not good.
bool GetGzFileInfo(const std::string& path, TGzFileInfo& info);

}  // namespace qv
