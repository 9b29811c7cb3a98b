/*
 * Builds the test backups by hand instead of through a gzip library call, so that the header
 * flags, the extra field and an encrypted body can be combined freely. The gzip path runs source,
 * CRC, raw deflate, optional encryption in place, then dest, one chunk at a time. Lengths are
 * known only after the last chunk, so the header first carries zeros that are overwritten at the
 * end by seeking back. The other path leaves the framing of the record to the engine. In both,
 * success includes the result of closing dest.
 */
#include "WorkerBackupWriter.h"

#include <zlib.h>

#include <memory>
#include <vector>

#include "core/FileStream.h"
#include "crypt/AesLib.h"

namespace qvtest {

namespace {

// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put64(std::vector<uint8_t>& v, uint64_t x) {
    for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

bool WriteAllTo(qv::TStream& s, const void* p, size_t n) { return s.Write(p, n) == n; }

}  // namespace

bool WriteGzBackup(const std::string& source, const std::string& dest, const TGzWriteOptions& options) {
    int err = 0;
    auto in = qv::TFileStream::OpenRead(source, err);
    auto out = qv::TFileStream::Create(dest, err);
    if (!in || !out) return false;
    try {
        std::vector<uint8_t> header = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
        uint8_t flags = 0;
        if (options.Engine) flags |= 0x20;
        if (options.SizeField) flags |= 0x04;
        if (!options.Name.empty()) flags |= 0x08;
        header[3] = flags;
        size_t sizePos = 0;
        if (options.SizeField) {
            // Extra field of 20 bytes: a 4-byte subfield head (id 1, 0 and length 16) and two
            // 64-bit values. With the 10 fixed bytes and the 2 length bytes, sizePos becomes 16.
            header.push_back(20);
            header.push_back(0);
            header.push_back(1);
            header.push_back(0);
            header.push_back(16);
            header.push_back(0);
            sizePos = header.size();
            Put64(header, 0);
            Put64(header, 0);
        }
        if (!options.Name.empty()) {
            header.insert(header.end(), options.Name.begin(), options.Name.end());
            header.push_back(0);
        }
        if (!WriteAllTo(*out, header.data(), header.size())) return false;
        // Taken before the engine writes its header, so the recorded body length covers the
        // engine's header and trailer too.
        const int64_t bodyStart = out->Position();
        if (options.Engine && !options.Engine->WriteHeader(*out)) return false;

        z_stream z{};
        // Negative window bits give raw deflate without a zlib wrapper, as the gzip header and
        // trailer are written here.
        if (deflateInit2(&z, options.Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
        std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
        constexpr size_t chunk = 1 << 20;
        std::vector<uint8_t> ibuf(chunk), obuf(chunk);
        uint32_t crc = crc32(0, nullptr, 0);
        uint64_t usize = 0;
        int flush = Z_NO_FLUSH;
        do {
            const size_t n = in->Read(ibuf.data(), chunk);
            crc = crc32(crc, ibuf.data(), static_cast<uInt>(n));
            usize += n;
            // A read shorter than the chunk marks the end. A source of exactly 2 MiB takes a third
            // read of 0 bytes, which finishes the stream; an empty source finishes on its first.
            flush = n < chunk ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = ibuf.data();
            z.avail_in = static_cast<uInt>(n);
            // A full output buffer may mean that more output is pending, so deflate is called
            // again until it leaves room.
            do {
                z.next_out = obuf.data();
                z.avail_out = static_cast<uInt>(chunk);
                deflate(&z, flush);
                const size_t made = chunk - z.avail_out;
                if (options.Engine) options.Engine->EncryptBlock(obuf.data(), static_cast<uint32_t>(made));
                if (!WriteAllTo(*out, obuf.data(), made)) return false;
            } while (z.avail_out == 0);
        } while (flush != Z_FINISH);
        if (options.Engine && !options.Engine->WriteTrailer(*out)) return false;
        const int64_t bodyEnd = out->Position();
        std::vector<uint8_t> trailer;
        Put32(trailer, crc);
        // Gzip keeps this size modulo 2^32: 5 GiB is stored as 1 GiB. The size subfield holds the
        // full value.
        Put32(trailer, static_cast<uint32_t>(usize));
        if (!WriteAllTo(*out, trailer.data(), trailer.size())) return false;
        if (options.SizeField) {
            std::vector<uint8_t> sizes;
            Put64(sizes, static_cast<uint64_t>(bodyEnd - bodyStart));
            Put64(sizes, usize);
            out->Seek(static_cast<int64_t>(sizePos));
            if (!WriteAllTo(*out, sizes.data(), sizes.size())) return false;
        }
        return out->Close() == 0;
    } catch (const qv::EStreamError&) {
        return false;
    }
}

bool WriteEncBackup(const std::string& source, const std::string& dest, qv::TEncryption& engine) {
    int err = 0;
    auto in = qv::TFileStream::OpenRead(source, err);
    auto out = qv::TFileStream::Create(dest, err);
    if (!in || !out) return false;
    if (!engine.EncryptStream(*in, *out, true)) return false;
    return out->Close() == 0;
}

}  // namespace qvtest
