#include "transfer/ZipFormat.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "core/ResultText.h"
#include "core/SafeName.h"
#include "core/Translate.h"
#include "transfer/StreamCursor.h"
#include "transfer/ZipError.h"
#include "transfer/ZipNames.h"

namespace qv {

namespace {

constexpr int64_t EndRecordSize = 22;
constexpr int64_t MaxCommentLength = 0xFFFF;
constexpr int64_t Zip64LocatorSize = 20;
constexpr int64_t Zip64EndRecordSize = 56;
constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint16_t AesExtraId = 0x9901;
constexpr uint32_t Max32 = 0xFFFFFFFF;
// Version needed to extract: 1.0 (stored), 2.0 (deflate), 4.5 (zip64), 5.1 (AES).
constexpr uint16_t KnownVersions[] = {10, 20, 45, 51};
// Flags this reader cannot honour: strong encryption (6) and an encrypted directory (13).
constexpr uint16_t UnsupportedFlags = 0x0040 | 0x2000;
constexpr size_t DirectoryBuffer = 64 * 1024;

struct TDamaged {};  // the directory is not readable: turned into EZipError by ReadZipDirectory

void Require(bool ok) {
    if (!ok) throw TDamaged{};
}

// Reads exactly n bytes at the given position (not through a cursor: single fixed-size records).
void ReadAt(TStream& s, int64_t position, uint8_t* out, size_t n) {
    s.Seek(position);
    Require(ReadFully(s, out, n) == n);
}

int64_t ToOffset(uint64_t v) {
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                          : static_cast<int64_t>(v);
}

// Fields of the extra field that this reader uses.
struct TExtraValues {
    bool HaveAes = false;
    uint16_t AesVersion = 0;
    uint8_t AesStrength = 0;
    uint16_t AesMethod = 0;
    bool AesVendorOk = false;
};

// Walks the blocks of an extra field. The zip64 block gives, in this order and only where the
// 32-bit field was 0xFFFFFFFF and 8 bytes of the block remain: uncompressed size, compressed size,
// local header offset (offset == nullptr: local header, which has none).
TExtraValues WalkExtra(const uint8_t* p, size_t len, uint32_t usize32, uint32_t csize32, uint32_t offset32,
                       uint64_t& usize, uint64_t& csize, uint64_t* offset) {
    TExtraValues v;
    size_t at = 0;
    while (len - at >= 4) {
        uint16_t id = LoadLe16(p + at);
        size_t size = LoadLe16(p + at + 2);
        at += 4;
        if (size > len - at) break;  // a block larger than what remains ends the walk
        const uint8_t* d = p + at;
        size_t left = size;
        if (id == Zip64ExtraId) {
            if (usize32 == Max32 && left >= 8) {
                usize = LoadLe64(d);
                d += 8;
                left -= 8;
            }
            if (csize32 == Max32 && left >= 8) {
                csize = LoadLe64(d);
                d += 8;
                left -= 8;
            }
            if (offset && offset32 == Max32 && left >= 8) *offset = LoadLe64(d);
        } else if (id == AesExtraId && size >= 7) {
            v.HaveAes = true;
            v.AesVersion = LoadLe16(d);
            v.AesVendorOk = d[2] == 'A' && d[3] == 'E';
            v.AesStrength = d[4];
            v.AesMethod = LoadLe16(d + 5);
        }
        at += size;
    }
    return v;
}

// Salt length of an AES key strength (0 for an unknown one).
int64_t AesSaltLength(uint8_t strength) {
    switch (strength) {
        case 1: return 8;
        case 2: return 12;
        case 3: return 16;
        default: return 0;
    }
}
constexpr int64_t AesOverhead = 2 + 10;  // password verification value and authentication code

// Why a member cannot be extracted (0 if it can), judged from its central entry alone.
TResultCode EntryProblem(const TPkHeader& h, const TExtraValues& extra, int64_t fileSize) {
    if (!h.NameSafe) return rcUnsafeName;
    if (std::find(std::begin(KnownVersions), std::end(KnownVersions), h.VersionNeeded) == std::end(KnownVersions))
        return rcUnsupportedFormat;
    if (h.GpFlag & UnsupportedFlags) return rcUnsupportedFormat;
    if (h.CompMethode == ZipMethodAes) {
        if (!h.Encrypted() || !extra.HaveAes || !extra.AesVendorOk) return rcUnsupportedFormat;
        if (extra.AesVersion != 1 && extra.AesVersion != 2) return rcUnsupportedFormat;
        if (AesSaltLength(extra.AesStrength) == 0) return rcUnsupportedFormat;
        if (extra.AesMethod != ZipMethodStored && extra.AesMethod != ZipMethodDeflate) return rcUnsupportedFormat;
    } else if (h.CompMethode == ZipMethodStored || h.CompMethode == ZipMethodDeflate) {
        // Only the AES record is understood; the old zip encryption is not.
        if (h.Encrypted()) return rcUnsupportedFormat;
    } else {
        return rcUnsupportedFormat;
    }
    // Sizes the data cannot have.
    if (h.CSize > fileSize) return rcCorruptFile;
    if (h.CompMethode == ZipMethodAes) {
        int64_t overhead = AesSaltLength(h.AesStrength) + AesOverhead;
        if (h.CSize < overhead) return rcCorruptFile;
        if (h.Method == ZipMethodStored && h.CSize - overhead != h.USize) return rcCorruptFile;
    } else if (h.Method == ZipMethodStored && h.CSize != h.USize) {
        return rcCorruptFile;
    }
    return rcOk;
}

struct TEndInfo {
    uint64_t Count = 0;
    uint64_t DirSize = 0;
    uint64_t DirOffset = 0;
    int64_t DirLimit = 0;  // the directory must end at or before this offset
};

// Finds the end record (searched for backwards over the largest comment) and, where its fields say
// so, the zip64 end record.
TEndInfo ReadEnd(TStream& s, int64_t fileSize) {
    Require(fileSize >= EndRecordSize);
    const int64_t tailLen = std::min(fileSize, EndRecordSize + MaxCommentLength);
    const int64_t tailStart = fileSize - tailLen;
    std::vector<uint8_t> tail(static_cast<size_t>(tailLen));  // bounded by the largest comment
    ReadAt(s, tailStart, tail.data(), tail.size());
    int64_t at = -1;
    for (int64_t i = tailLen - EndRecordSize; i >= 0; --i) {
        const uint8_t* p = tail.data() + i;
        if (LoadLe32(p) == ZipEndSig && i + EndRecordSize + LoadLe16(p + 20) == tailLen) {
            at = i;
            break;
        }
    }
    Require(at >= 0);
    const uint8_t* e = tail.data() + at;
    const int64_t endPos = tailStart + at;
    TEndInfo info;
    info.Count = LoadLe16(e + 10);
    info.DirSize = LoadLe32(e + 12);
    info.DirOffset = LoadLe32(e + 16);
    info.DirLimit = endPos;

    const bool wantsZip64 = info.Count == 0xFFFF || info.DirSize == Max32 || info.DirOffset == Max32;
    bool haveLocator = false;
    uint8_t loc[Zip64LocatorSize];
    if (endPos >= Zip64LocatorSize) {
        ReadAt(s, endPos - Zip64LocatorSize, loc, sizeof loc);
        haveLocator = LoadLe32(loc) == Zip64LocatorSig;
    }
    if (wantsZip64 && haveLocator) {
        const uint64_t recPos = LoadLe64(loc + 8);
        Require(endPos >= Zip64LocatorSize + Zip64EndRecordSize);
        Require(recPos <= static_cast<uint64_t>(endPos - Zip64LocatorSize - Zip64EndRecordSize));
        uint8_t rec[Zip64EndRecordSize];
        ReadAt(s, static_cast<int64_t>(recPos), rec, sizeof rec);
        Require(LoadLe32(rec) == Zip64EndSig);
        info.Count = LoadLe64(rec + 32);
        info.DirSize = LoadLe64(rec + 40);
        info.DirOffset = LoadLe64(rec + 48);
        info.DirLimit = static_cast<int64_t>(recPos);
    } else if (wantsZip64) {
        // Without a locator only the entry count can be taken as it stands (exactly 65535 entries).
        Require(info.DirSize != Max32 && info.DirOffset != Max32);
    }
    Require(info.DirOffset <= static_cast<uint64_t>(info.DirLimit));
    Require(info.DirSize <= static_cast<uint64_t>(info.DirLimit) - info.DirOffset);
    // Every entry takes at least 46 bytes: a larger count is a lie (and would size nothing here).
    Require(info.Count <= info.DirSize / ZipCentralHeaderSize);
    return info;
}

// Reads one central entry at the cursor.
TZipEntry ReadEntry(TStreamCursor& in, std::vector<uint8_t>& var, int64_t fileSize) {
    uint8_t f[ZipCentralHeaderSize];
    Require(in.Read(f, sizeof f));
    Require(LoadLe32(f) == ZipCentralHeaderSig);
    TZipEntry entry;
    TPkHeader& h = entry.Header;
    h.VersionMadeBy = LoadLe16(f + 4);
    h.VersionNeeded = LoadLe16(f + 6);
    h.GpFlag = LoadLe16(f + 8);
    h.CompMethode = LoadLe16(f + 10);
    h.TimeStamp = LoadLe32(f + 12);
    h.CRC = LoadLe32(f + 16);
    const uint32_t csize32 = LoadLe32(f + 20);
    const uint32_t usize32 = LoadLe32(f + 24);
    const size_t n = LoadLe16(f + 28);
    const size_t x = LoadLe16(f + 30);
    const size_t k = LoadLe16(f + 32);
    h.Attr = LoadLe16(f + 38);
    const uint32_t offset32 = LoadLe32(f + 42);

    var.resize(n + x);  // at most 128 KiB: two 16-bit lengths
    Require(in.Read(var.data(), n + x));
    Require(in.Skip(static_cast<int64_t>(k)));
    h.FName.assign(reinterpret_cast<const char*>(var.data()), n);
    uint64_t csize = csize32, usize = usize32, offset = offset32;
    TExtraValues extra = WalkExtra(var.data() + n, x, usize32, csize32, offset32, usize, csize, &offset);

    h.CSize = ToOffset(csize);
    h.USize = ToOffset(usize);
    h.Offset = ToOffset(offset);
    h.DirLength = static_cast<uint32_t>(ZipCentralHeaderSize + n + x);
    h.Zip64 = csize > Max32 || usize > Max32 || offset > Max32;
    h.Method = h.CompMethode;
    if (h.CompMethode == ZipMethodAes && extra.HaveAes) {
        h.Method = extra.AesMethod;
        h.AesStrength = extra.AesStrength;
        h.AesVersion = extra.AesVersion;
    }
    h.IsDir = IsZipDirName(h.FName);
    entry.Name = DecodeZipName(h.FName, h.GpFlag, h.VersionMadeBy);
    // A folder entry "./" names the archive's root: harmless, nothing to make.
    h.NameSafe = IsSafeRelativePath(entry.Name) || (h.IsDir && entry.Name.empty());
    h.ErrCode = EntryProblem(h, extra, fileSize);
    return entry;
}

// Each member's local header and data must end before the next member (by offset) and the directory
// begin. Members are ordered by offset; of several at one offset the last in directory order keeps it.
void AssignLimits(std::vector<TZipEntry>& entries, int64_t directoryOffset) {
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entries[a].Header.Offset < entries[b].Header.Offset; });
    for (size_t i = 0; i < order.size(); ++i) {
        TPkHeader& h = entries[order[i]].Header;
        int64_t limit = directoryOffset;
        if (i + 1 < order.size()) limit = std::min(limit, entries[order[i + 1]].Header.Offset);
        h.Limit = limit;
        // The smallest extent the member can have: local header with the same name, and its data.
        bool fits = h.Offset < limit;
        if (fits) {
            const int64_t minEnd = h.Offset + ZipLocalHeaderSize + static_cast<int64_t>(h.FName.size());
            fits = minEnd <= limit && h.CSize <= limit - minEnd;
        }
        if (!fits && (h.ErrCode == rcOk || h.ErrCode == rcUnsupportedFormat)) h.ErrCode = rcCorruptFile;
    }
}

}  // namespace

void ReadZipDirectory(TStream& archive, const std::string& archiveName, std::vector<TZipEntry>& out,
                      int64_t& directoryOffset) {
    out.clear();
    directoryOffset = 0;
    try {
        const int64_t fileSize = archive.Size();
        TEndInfo end = ReadEnd(archive, fileSize);
        const int64_t dirStart = static_cast<int64_t>(end.DirOffset);
        TStreamCursor in(archive, dirStart, dirStart + static_cast<int64_t>(end.DirSize), DirectoryBuffer);
        std::vector<uint8_t> var;
        for (uint64_t i = 0; i < end.Count; ++i) out.push_back(ReadEntry(in, var, fileSize));
        // Another entry behind the counted ones: the end record's count does not describe the
        // directory (its members would be passed over without a word).
        uint8_t sig[4];
        Require(!(in.Remaining() >= 4 && in.Read(sig, sizeof sig) && LoadLe32(sig) == ZipCentralHeaderSig));
        AssignLimits(out, dirStart);
        directoryOffset = dirStart;
    } catch (const TDamaged&) {
        out.clear();
        throw EZipError(FormatText(ReadErrorFormat(), archiveName), sevError + rcBadZipSignature);
    } catch (const EStreamError&) {
        out.clear();
        throw EZipError(FormatText(ReadErrorFormat(), archiveName), sevError + rcBadZipSignature);
    }
}

namespace {

bool ParseLocalHeader(TStream& archive, TZipFileInfo& info) {
    const int64_t start = archive.Position();
    const int64_t fileSize = archive.Size();
    if (start < 0 || fileSize - start < ZipLocalHeaderSize) return false;
    uint8_t f[ZipLocalHeaderSize];
    ReadAt(archive, start, f, sizeof f);
    if (LoadLe32(f) != ZipLocalHeaderSig) return false;
    info.Flag = LoadLe16(f + 6);
    info.Method = LoadLe16(f + 8);
    info.TimeStamp = LoadLe32(f + 10);
    info.Crc = LoadLe32(f + 14);
    const uint32_t csize32 = LoadLe32(f + 18);
    const uint32_t usize32 = LoadLe32(f + 22);
    const size_t n = LoadLe16(f + 26);
    const size_t x = LoadLe16(f + 28);
    if (static_cast<int64_t>(n + x) > fileSize - start - ZipLocalHeaderSize) return false;
    std::vector<uint8_t> var(n + x);  // at most 128 KiB: two 16-bit lengths
    ReadAt(archive, start + ZipLocalHeaderSize, var.data(), var.size());
    info.FName.assign(reinterpret_cast<const char*>(var.data()), n);
    info.Filename = DecodeZipName(info.FName, info.Flag, 0);  // the central entry knows the host
    uint64_t csize = csize32, usize = usize32;
    WalkExtra(var.data() + n, x, usize32, csize32, 0, usize, csize, nullptr);
    info.CSize = ToOffset(csize);
    info.USize = ToOffset(usize);
    info.RealMethod = info.Method;
    info.AesStrength = 0;
    info.AesVersion = 0;
    info.DataOffset = start + ZipLocalHeaderSize + static_cast<int64_t>(n + x);
    archive.Seek(info.DataOffset);
    return true;
}

}  // namespace

bool ReadLocalHeader(TStream& archive, TZipFileInfo& info) {
    try {
        return ParseLocalHeader(archive, info);
    } catch (const TDamaged&) {
        return false;
    } catch (const EStreamError&) {
        return false;
    }
}

bool ReadMemberHeader(TStream& archive, const TPkHeader& central, TZipFileInfo& info) {
    if (central.ErrCode != rcOk) return false;
    try {
        archive.Seek(central.Offset);
    } catch (const EStreamError&) {
        return false;
    }
    if (!ReadLocalHeader(archive, info)) return false;
    if (info.FName != central.FName || info.Method != central.CompMethode) return false;
    if ((info.Flag & ZipFlagEncrypted) != (central.GpFlag & ZipFlagEncrypted)) return false;
    // With a data descriptor the local fields may be 0; the central ones hold.
    const bool descriptor = ((info.Flag | central.GpFlag) & ZipFlagDataDescriptor) != 0;
    if (!descriptor && (info.CSize != central.CSize || info.USize != central.USize || info.Crc != central.CRC))
        return false;
    if (info.DataOffset > central.Limit || central.CSize > central.Limit - info.DataOffset) return false;
    info.Filename = DecodeZipName(info.FName, info.Flag, central.VersionMadeBy);
    info.CSize = central.CSize;
    info.USize = central.USize;
    info.Crc = central.CRC;
    info.RealMethod = central.Method;
    info.AesStrength = central.AesStrength;
    info.AesVersion = central.AesVersion;
    return true;
}

bool ShouldCheckCrc(const TPkHeader& header) {
    if (!header.Encrypted()) return true;
    return header.AesVersion == 1 && header.CRC != 0;
}

}  // namespace qv
