// Finding the version record in a file: the ELF section ".qvversion", or the marker in other files.
#include "core/VersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace qv {

namespace {

// This also sizes the buffer that ScanForRecord parses from, so raising it costs memory on each
// scan.
constexpr size_t kMaxRecord = 64 * 1024;          // a record is a few hundred bytes
constexpr uint64_t kMaxScan = 64ull * 1024 * 1024;  // how far into a non-ELF file the marker is looked for

// Owns the descriptor for its lifetime. FSize stays 0 when the open or fstat fails or the name is
// not a regular file, so Valid() refuses a folder or a device as well as an empty file.
class TFile {
public:
    explicit TFile(const std::string& name) : FFd(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (FFd >= 0 && ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode)) FSize = static_cast<uint64_t>(st.st_size);
    }
    ~TFile() {
        if (FFd >= 0) ::close(FFd);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    bool Valid() const { return FFd >= 0 && FSize > 0; }
    uint64_t Size() const { return FSize; }
    // Reads exactly `count` bytes at `offset`, never past the end of the file.
    bool ReadAt(uint64_t offset, void* buf, size_t count) const {
        // Offsets come straight from file headers and may be huge. Testing offset first and then
        // subtracting keeps the check free of the wraparound that offset + count could suffer.
        if (offset > FSize || count > FSize - offset) return false;
        auto* p = static_cast<char*>(buf);
        // pread may deliver less than asked, so the loop goes on from where it stopped; 0 means
        // the file became shorter after its size was taken.
        while (count > 0) {
            const ssize_t n = ::pread(FFd, p, count, static_cast<off_t>(offset));
            if (n <= 0) return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int FFd;
    uint64_t FSize = 0;
};

// Little- or big-endian field reads from an ELF header.
struct TElfReader {
    bool Big = false;
    // Byte i of the result gets weight 8 * i, and Big only mirrors the index. The bytes 12 34
    // (hex) with width 2 give 0x3412 little-endian and 0x1234 big-endian. The width must not
    // exceed 8.
    uint64_t Get(const unsigned char* p, size_t width) const {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[Big ? width - 1 - i : i]) << (8 * i);
        return v;
    }
};

// Only NotElf lets ReadVersionInfo go on to the marker scan; NoRecord ends the search.
enum class TElfResult { NotElf, NoRecord, Found };

TElfResult ReadElfSection(const TFile& file, TVersionInfo& info) {
    unsigned char ident[64] = {};
    // 52 bytes is the 32-bit header, the smaller of the two. Just the 16 identification bytes are
    // read here, because they tell which header size applies.
    if (file.Size() < 52 || !file.ReadAt(0, ident, 16)) return TElfResult::NotElf;
    if (std::memcmp(ident, "\x7F" "ELF", 4) != 0) return TElfResult::NotElf;
    const bool is64 = ident[4] == 2;
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return TElfResult::NoRecord;
    TElfReader r;
    r.Big = ident[5] == 2;
    const size_t headerSize = is64 ? 64 : 52;
    if (!file.ReadAt(0, ident, headerSize)) return TElfResult::NoRecord;

    const uint64_t shoff = is64 ? r.Get(ident + 0x28, 8) : r.Get(ident + 0x20, 4);
    const uint64_t shentsize = r.Get(ident + (is64 ? 0x3A : 0x2E), 2);
    uint64_t shnum = r.Get(ident + (is64 ? 0x3C : 0x30), 2);
    uint64_t shstrndx = r.Get(ident + (is64 ? 0x3E : 0x32), 2);
    const size_t minEntry = is64 ? 64 : 40;
    // The lower bound keeps the field reads in section() inside the entry, and the upper one is
    // the size of the buffer sh. With shoff below the file size, the subtractions further down
    // cannot wrap.
    if (shoff == 0 || shoff >= file.Size() || shentsize < minEntry || shentsize > 256) return TElfResult::NoRecord;

    unsigned char sh[256];
    struct TSection {
        uint64_t Name, Type, Offset, Size, Link;
    };
    auto section = [&](uint64_t index, TSection& s) {
        // Bounding the index first keeps index * shentsize from overflowing. An index equal to the
        // quotient still passes here, but ReadAt then refuses it.
        if (index > (file.Size() - shoff) / shentsize) return false;
        if (!file.ReadAt(shoff + index * shentsize, sh, shentsize)) return false;
        s.Name = r.Get(sh, 4);
        s.Type = r.Get(sh + 4, 4);
        s.Offset = is64 ? r.Get(sh + 0x18, 8) : r.Get(sh + 0x10, 4);
        s.Size = is64 ? r.Get(sh + 0x20, 8) : r.Get(sh + 0x14, 4);
        s.Link = is64 ? r.Get(sh + 0x28, 4) : r.Get(sh + 0x18, 4);
        return true;
    };
    // Extended numbering: counts that do not fit the header live in section 0.
    TSection first {};
    if (shnum == 0 || shstrndx == 0xFFFF) {
        if (!section(0, first)) return TElfResult::NoRecord;
        if (shnum == 0) shnum = first.Size;
        if (shstrndx == 0xFFFF) shstrndx = first.Link;
    }
    // The whole table must lie inside the file.
    if (shnum > (file.Size() - shoff) / shentsize) return TElfResult::NoRecord;
    TSection names {};
    if (shstrndx >= shnum || !section(shstrndx, names)) return TElfResult::NoRecord;

    static constexpr char kName[] = ".qvversion";  // with its NUL
    for (uint64_t i = 1; i < shnum; ++i) {
        TSection s {};
        if (!section(i, s)) return TElfResult::NoRecord;  // the table runs past the end of the file
        // kName takes 11 bytes with its NUL. In a name table of 100 bytes, offset 89 still fits
        // and offset 90 is skipped.
        if (s.Name >= names.Size || sizeof kName > names.Size - s.Name) continue;
        char name[sizeof kName];
        if (!file.ReadAt(names.Offset + s.Name, name, sizeof kName)) continue;
        // Comparing the NUL too keeps a longer name that merely begins the same way from matching.
        if (std::memcmp(name, kName, sizeof kName) != 0) continue;
        // The first section with this name decides: if it is unusable, no later one is tried.
        if (s.Type == 8 /* SHT_NOBITS */ || s.Size == 0 || s.Size > kMaxRecord) return TElfResult::NoRecord;
        std::vector<char> data(static_cast<size_t>(s.Size));
        if (!file.ReadAt(s.Offset, data.data(), data.size())) return TElfResult::NoRecord;
        return ParseVersionRecord(data.data(), data.size(), info) ? TElfResult::Found : TElfResult::NoRecord;
    }
    return TElfResult::NoRecord;
}

// Other files: the first place where the marker starts a well-formed record.
bool ScanForRecord(const TFile& file, TVersionInfo& info) {
    // The length is given because the NUL belongs to the marker; taken from the literal alone, the
    // view would end before it.
    static constexpr std::string_view kMarker("QVVERSIONINFO1\0", 15);
    const uint64_t limit = std::min(file.Size(), kMaxScan);
    std::vector<char> block(1 << 20);
    std::vector<char> record(kMaxRecord);
    for (uint64_t offset = 0; offset < limit;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), limit - offset));
        // Only a file shorter than the marker gets a count below 15: a later block starts 14 bytes
        // back and has at least one new byte.
        if (count < kMarker.size() || !file.ReadAt(offset, block.data(), count)) return false;
        const std::string_view text(block.data(), count);
        // The search resumes one byte after a hit, so a marker without a sound record behind it
        // does not hide a later one.
        for (size_t at = text.find(kMarker); at != std::string_view::npos; at = text.find(kMarker, at + 1)) {
            const uint64_t start = offset + at;
            // The record is read from the file again, as it may run past the end of the block.
            const size_t size = static_cast<size_t>(std::min<uint64_t>(kMaxRecord, file.Size() - start));
            if (file.ReadAt(start, record.data(), size) && ParseVersionRecord(record.data(), size, info)) return true;
        }
        if (offset + count >= limit) break;
        // Stepping back 14 bytes, one less than the marker, means no marker is missed and none
        // lies whole in both blocks.
        offset += count - (kMarker.size() - 1);  // a marker may straddle two blocks
    }
    return false;
}

}  // namespace

// The info is reset before anything can fail, so nothing from an earlier file remains when the
// open does not succeed.
bool ReadVersionInfo(const std::string& fileName, TVersionInfo& info) {
    info = TVersionInfo {};
    const TFile file(fileName);
    if (!file.Valid()) return false;
    switch (ReadElfSection(file, info)) {
        case TElfResult::Found: return true;
        case TElfResult::NoRecord: return false;
        case TElfResult::NotElf: break;
    }
    return ScanForRecord(file, info);
}

}  // namespace qv
