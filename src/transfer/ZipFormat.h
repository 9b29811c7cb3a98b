#pragma once
// Zip archives, read only: the central directory (with zip64 and AES entries) and the local headers.
//
// Everything read from the archive is checked against the file before it is used: offsets and sizes
// are bounded by the file size, the end record is searched for (an archive comment is allowed), no
// allocation is sized from a count in the file, and members whose data would run into the next member
// or the directory are refused. Damage to the directory itself raises EZipError 0x4120; a problem of
// one member is recorded in its ErrCode and the member must not be extracted.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCodes.h"
#include "core/Stream.h"

namespace qv {

inline constexpr uint32_t ZipLocalHeaderSig = 0x04034B50;
inline constexpr uint32_t ZipCentralHeaderSig = 0x02014B50;
inline constexpr uint32_t ZipEndSig = 0x06054B50;
inline constexpr uint32_t Zip64LocatorSig = 0x07064B50;
inline constexpr uint32_t Zip64EndSig = 0x06064B50;

inline constexpr uint16_t ZipFlagEncrypted = 0x0001;
inline constexpr uint16_t ZipFlagDataDescriptor = 0x0008;
inline constexpr uint16_t ZipFlagUtf8 = 0x0800;

inline constexpr uint16_t ZipMethodStored = 0;
inline constexpr uint16_t ZipMethodDeflate = 8;
inline constexpr uint16_t ZipMethodAes = 99;

inline constexpr int64_t ZipLocalHeaderSize = 30;
inline constexpr int64_t ZipCentralHeaderSize = 46;

// One central directory entry.
struct TPkHeader {
    std::string FName;            // the name bytes as stored, before decoding
    // 0 when the member can be extracted, otherwise the error number its extraction ends with:
    // rcUnsafeName (35) for a name that would leave the target folder (see NameSafe),
    // rcUnsupportedFormat (34) for an unknown version needed, method or encryption,
    // rcCorruptFile (9) for a member that lies outside the file or overlaps the next member.
    TResultCode ErrCode = 0;
    uint32_t TimeStamp = 0;       // MS-DOS time (low 16 bits) and date (high 16 bits), local time
    uint32_t CRC = 0;             // CRC-32 from the directory
    uint16_t GpFlag = 0;          // general purpose flags
    uint16_t Attr = 0;            // low 16 bits of the external attributes (MS-DOS attributes)
    uint16_t CompMethode = 0;     // compression method as stored (99 for AES)
    uint32_t DirLength = 0;       // 46 + name + extra (+ comment not counted); can exceed 16 bits
    int64_t Offset = 0;           // offset of the local header
    int64_t CSize = 0;            // compressed size (a hard limit of the input)
    int64_t USize = 0;            // uncompressed size (a hard limit of the output)
    bool IsDir = false;           // the name ends in "/" or "\"
    bool Zip64 = false;           // Offset, CSize or USize is 2^32 or more

    uint16_t VersionMadeBy = 0;   // version made by: host system (high byte) and version
    uint16_t VersionNeeded = 0;   // version needed to extract
    uint16_t Method = 0;          // the real method: CompMethode, or for 99 the one in the AES block
    uint8_t AesStrength = 0;      // AES block: 1, 2, 3 = 128, 192, 256-bit key; 0 without the block
    uint16_t AesVersion = 0;      // AES block: 1 = AE-1 (CRC kept), 2 = AE-2 (CRC is 0); 0 without
    bool NameSafe = true;         // the decoded name stays inside the target folder
    // The member's local header and data must end at or before this offset (the next member's local
    // header, or the central directory).
    int64_t Limit = 0;

    bool Encrypted() const { return (GpFlag & ZipFlagEncrypted) != 0; }
};

// One entry of the directory in directory order: the decoded name (UTF-8, native "/" delimiters)
// and its header. Names may repeat.
struct TZipEntry {
    std::string Name;
    TPkHeader Header;
};

// One local header.
struct TZipFileInfo {
    std::string Filename;         // decoded name (UTF-8, native delimiters)
    std::string FName;            // the name bytes as stored
    uint16_t Flag = 0;
    uint16_t Method = 0;          // as stored (99 for AES)
    uint32_t TimeStamp = 0;
    uint32_t Crc = 0;
    int64_t CSize = 0;
    int64_t USize = 0;
    // Filled by ReadMemberHeader from the central entry:
    uint16_t RealMethod = 0;      // 0 stored or 8 deflate, also for AES members
    uint8_t AesStrength = 0;
    uint16_t AesVersion = 0;
    int64_t DataOffset = 0;       // first byte of the member's data
};

// Reads the central directory of the archive into `out` (cleared first) and the directory's offset
// into `directoryOffset`. A missing or damaged end record, zip64 record or directory entry, and an
// entry count smaller than the entries the directory holds, raise
// EZipError(ReadErrorFormat applied to archiveName, 0x120), i.e. ZipError 0x4120. Read failures of
// the stream (EStreamError) are turned into the same error.
void ReadZipDirectory(TStream& archive, const std::string& archiveName, std::vector<TZipEntry>& out,
                      int64_t& directoryOffset);

// Reads the local header at the archive's current position. False on a wrong signature, a header
// that cannot be read in full or that runs past the end of the file. On success the archive is on
// the member's first data byte. Sizes come from the header (and its zip64 block) as they are.
bool ReadLocalHeader(TStream& archive, TZipFileInfo& info);

// Reads and checks the local header of a central entry: seeks to its Offset, reads the local header,
// and requires it to agree with the entry (name bytes, method, encryption flag, and - unless the
// member has a data descriptor (flag bit 3) - CRC and sizes), and the data to end within the entry's
// Limit. On success the archive is on the first data byte and `info` carries the central sizes and
// CRC (hard limits), the real method and the AES fields. False otherwise (extraction then ends with
// rcReadFailed). Entries with ErrCode other than 0 are refused too.
bool ReadMemberHeader(TStream& archive, const TPkHeader& central, TZipFileInfo& info);

// Whether the extracted data must match the CRC: always for plain members; for AES members only
// with AE-1 and a non-zero CRC (AE-2 stores 0 and relies on the authentication code).
bool ShouldCheckCrc(const TPkHeader& header);

}  // namespace qv
