// The zip directory and local-header reader over any bytes, then every member that may be extracted:
// stored data copied, deflate data inflated within its declared sizes, CRC computed.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "core/SafeName.h"
#include "core/Stream.h"
#include "transfer/Crc32.h"
#include "transfer/ZipError.h"
#include "transfer/ZipFormat.h"

namespace {

void CheckMember(qv::TSpanStream& archive, const qv::TPkHeader& h, size_t size) {
    qv::TZipFileInfo info;
    if (!qv::ReadMemberHeader(archive, h, info)) return;
    // A member that passed lies inside the file, before the next member and the directory.
    if (info.DataOffset < h.Offset || info.DataOffset + info.CSize > h.Limit) std::abort();
    if (h.Limit > static_cast<int64_t>(size) || archive.Position() != info.DataOffset) std::abort();
    if (h.Encrypted()) return;
    const uint64_t limit = std::min<uint64_t>(static_cast<uint64_t>(info.USize), qvfuzz::MaxOutput);
    if (info.RealMethod == qv::ZipMethodDeflate) {
        qvfuzz::TDrained d = qvfuzz::DrainInflate(archive, info.CSize, limit, qv::DefaultCodecBackend());
        if (d.Bytes > limit) std::abort();
        if (archive.Position() > info.DataOffset + info.CSize) std::abort();
    } else {
        static std::vector<uint8_t> buf(64 * 1024);
        uint64_t left = limit;
        uint32_t crc = 0;
        while (left > 0) {
            size_t got = archive.Read(buf.data(), static_cast<size_t>(std::min<uint64_t>(left, buf.size())));
            if (got == 0) break;
            crc = qv::Crc32Update(crc, buf.data(), got);
            left -= got;
        }
        (void)crc;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TSpanStream archive(data, size);
    std::vector<qv::TZipEntry> entries;
    int64_t dirOffset = -1;
    try {
        qv::ReadZipDirectory(archive, "fuzz.zip", entries, dirOffset);
    } catch (const qv::EZipError& e) {
        if (e.ZipError() != 0x4120) std::abort();
        if (!entries.empty()) std::abort();
    }
    // No entry can be smaller than its 46 bytes of directory.
    if (entries.size() > size / 46) std::abort();
    if (!entries.empty() && (dirOffset < 0 || dirOffset > static_cast<int64_t>(size))) std::abort();
    size_t checked = 0;
    for (const qv::TZipEntry& e : entries) {
        const qv::TPkHeader& h = e.Header;
        if (h.ErrCode == 0 && !qv::IsSafeRelativePath(e.Name) && !(h.IsDir && e.Name.empty())) std::abort();
        if (++checked > 64) break;
        CheckMember(archive, h, size);
    }
    // The bare local-header reader at the start of the file.
    archive.Seek(0);
    qv::TZipFileInfo info;
    if (qv::ReadLocalHeader(archive, info) && (info.DataOffset > static_cast<int64_t>(size))) std::abort();
    return 0;
}
