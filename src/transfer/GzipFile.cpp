#include "transfer/GzipFile.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "core/CodePages.h"
#include "core/FileStream.h"
#include "core/FileSystem.h"
#include "transfer/StreamCursor.h"

namespace qv {

// Whether the last extension of the name, dot included, is `ext` (given in lower case) in any case.
// Called for every name of a walk: no copy of the name is made.
static bool HasLastExtension(std::string_view name, std::string_view ext) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || name.size() - dot != ext.size()) return false;
    const size_t delim = name.find_last_of('/');
    if (delim != std::string_view::npos && dot < delim) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = name[dot + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ext[i]) return false;
    }
    return true;
}

bool IsGzFile(const std::string& name) { return HasLastExtension(name, ".gz"); }
bool IsGzeFile(const std::string& name) { return HasLastExtension(name, ".gze"); }
bool IsEncFile(const std::string& name) { return HasLastExtension(name, ".enc"); }

namespace {

// The stored name is informational only; a longer one is passed over, not kept.
constexpr size_t MaxKeptName = 64 * 1024;
// Headers are small: a buffer of this size reads most of them in one go.
constexpr size_t HeaderBuffer = 4096;

TResultCode ParseHeader(TStream& stream, TGzFileInfo& info) {
    const int64_t size = stream.Size();
    TStreamCursor in(stream, stream.Position(), size, HeaderBuffer);
    uint8_t fixed[10];
    if (!in.Read(fixed, sizeof fixed) || fixed[0] != 0x1F || fixed[1] != 0x8B) return rcBadGzipHeader;
    const uint8_t flags = fixed[3];
    const uint8_t os = fixed[9];
    info.UnixTime = LoadLe32(fixed + 4);

    uint64_t subCSize = 0;
    uint64_t subUSize = 0;
    if (flags & GzFlagExtra) {
        uint8_t b[2];
        if (!in.Read(b, 2)) return rcReadFailed;
        int64_t xlen = LoadLe16(b);
        if (xlen >= 20) {
            if (!in.Read(b, 2)) return rcReadFailed;
            xlen -= 2;
            if (LoadLe16(b) == 1) {
                uint8_t sub[18];  // subfield length (not examined), then the two sizes
                if (!in.Read(sub, sizeof sub)) return rcReadFailed;
                subCSize = LoadLe64(sub + 2);
                subUSize = LoadLe64(sub + 10);
                xlen -= 18;
            }
        }
        if (!in.Skip(xlen)) return rcReadFailed;
    }
    std::string raw;
    if ((flags & GzFlagName) && !in.ReadZeroTerminated(&raw, MaxKeptName)) return rcReadFailed;
    if ((flags & GzFlagComment) && !in.ReadZeroTerminated(nullptr, 0)) return rcReadFailed;
    if ((flags & GzFlagHcrc) && !in.Skip(2)) return rcReadFailed;
    info.Encrypted = (flags & GzFlagEncrypted) != 0;

    // The body runs from here to the trailer, whatever the size subfield records.
    const int64_t bodyStart = in.Tell();
    const int64_t rest = size - bodyStart;
    if (rest < GzTrailerSize) return rcReadFailed;
    constexpr uint64_t MaxSize = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (subUSize > MaxSize) return rcReadFailed;
    info.CSize = subCSize != 0 ? static_cast<int64_t>(std::min(subCSize, MaxSize)) : rest - GzTrailerSize;
    info.USizeDeclared = subUSize != 0;
    if (info.USizeDeclared) {
        info.USize = static_cast<int64_t>(subUSize);
    } else {
        uint8_t isize[4];
        if (!in.MoveTo(size - 4) || !in.Read(isize, 4)) return rcReadFailed;
        info.USize = LoadLe32(isize);
    }
    info.Filename = os == 0 ? AnsiToUtf8(raw) : raw;
    stream.Seek(bodyStart);
    return rcOk;
}

}  // namespace

TResultCode ReadGzipHeader(TStream& stream, TGzFileInfo& info) {
    const uint16_t attr = info.Attr;
    info = TGzFileInfo{};
    info.Attr = attr;
    try {
        return ParseHeader(stream, info);
    } catch (const EStreamError&) {
        return rcReadFailed;
    }
}

TResultCode ReadGzipHeader(TStream& stream, std::string& name, uint32_t& mtime, int64_t& csize, int64_t& usize,
                           bool& encrypted) {
    TGzFileInfo info;
    const TResultCode code = ReadGzipHeader(stream, info);
    name = code == rcOk ? info.Filename : std::string();
    mtime = info.UnixTime;
    csize = code == rcOk ? info.CSize : 0;
    usize = code == rcOk ? info.USize : 0;
    encrypted = info.Encrypted;
    return code;
}

bool ReadGzFileInfo(TStream& stream, TGzFileInfo& info) { return ReadGzipHeader(stream, info) == rcOk; }

bool GetGzFileInfo(const std::string& path, TGzFileInfo& info) {
    int err = 0;
    std::unique_ptr<TFileStream> file = TFileStream::OpenRead(path, err);
    if (!file) return false;
    if (!ReadGzFileInfo(*file, info)) return false;
    // The attributes of the backup file itself, links not followed.
    TFindData data;
    info.Attr = GetEntryData(path, false, data) ? static_cast<uint16_t>(data.Attr) : 0;
    return true;
}

}  // namespace qv
