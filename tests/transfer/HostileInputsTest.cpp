// The damaged and hostile inputs of scripts/make-hostile-inputs.py, checked at the level of the format
// readers: each must stop where its manifest says, with the error number it names.
#include <gtest/gtest.h>

#include "FormatTestData.h"
#include "core/FileStream.h"
#include "transfer/Crc32.h"
#include "transfer/GzipFile.h"
#include "transfer/Inflate.h"
#include "transfer/ZipError.h"
#include "transfer/ZipFormat.h"

using namespace qv;
using namespace qvtest;

namespace {

// The manifest's rows, member names in their native form.
std::vector<THostileCase> MakeInputs(const TempDir& dir) {
    // The files land in the "in" subfolder of the temporary directory, and the test builds each
    // path with the same "in/" prefix, so the two must change together.
    std::vector<THostileCase> rows = MakeHostileInputs(dir / "in");
    for (THostileCase& r : rows) {
        // Backslashes become '/' before NativeName runs, because the test finds a member by
        // comparing this string exactly with TZipEntry::Name.
        for (char& c : r.Member)
            if (c == '\\') c = '/';
        r.Member = NativeName(r.Member);
    }
    return rows;
}

// Throws instead of returning null, so callers can dereference the result without a check.
std::unique_ptr<TFileStream> OpenFile(const std::string& path) {
    int err = 0;
    auto f = TFileStream::OpenRead(path, err);
    if (!f) throw std::runtime_error("cannot open " + path);
    return f;
}

// Inflates or copies a member within its declared sizes; false when the data is not what the
// directory says (corrupt, longer or shorter than declared, CRC).
bool MemberDataSound(TStream& archive, const TPkHeader& h, const TZipFileInfo& info) {
    // The extra byte exposes a body that inflates to more than it declares: with USize 100 the
    // reader is asked for 101 bytes, and a 150-byte body returns 101, which fails the length test
    // below.
    Bytes out(static_cast<size_t>(info.USize) + 1);
    size_t got = 0;
    try {
        if (info.RealMethod == ZipMethodDeflate) {
            TInflateReader reader(archive, info.CSize);
            got = reader.Read(out.data(), out.size());
        } else {
            // A member that is not deflated is read straight from the current position, so
            // ReadMemberHeader must have run just before and left the stream at the member's data.
            got = archive.Read(out.data(), static_cast<size_t>(info.USize));
        }
    } catch (const EInflateError&) {
        return false;
    }
    if (got != static_cast<size_t>(info.USize)) return false;
    // When ShouldCheckCrc says no, a matching length alone makes the data sound.
    return !ShouldCheckCrc(h) || Crc32Update(0, out.data(), got) == info.Crc;
}

// The gzip body of an unencrypted file: inflate up to the trailer, then CRC32 and ISIZE.
bool GzipBodySound(TStream& s, const std::string& path) {
    std::string name;
    uint32_t mtime;
    int64_t csize, usize;
    bool encrypted;
    // A successful call leaves the stream behind the header, where the deflate data begins; the
    // size calculation below depends on that position.
    if (ReadGzipHeader(s, name, mtime, csize, usize, encrypted) != 0 || encrypted) return false;
    Bytes out(1 << 20);
    uint32_t crc = 0;
    int64_t total = 0;
    try {
        // The last 8 bytes are the trailer and are kept out of the reader's input. In a 100-byte
        // file whose header ends at 20, the reader may use 72 bytes, so a damaged body cannot run
        // on into the trailer.
        TInflateReader reader(s, s.Size() - s.Position() - 8);
        for (size_t n; (n = reader.Read(out.data(), out.size())) > 0;) {
            crc = Crc32Update(crc, out.data(), n);
            total += static_cast<int64_t>(n);
        }
    } catch (const EInflateError&) {
        return false;
    }
    // The trailer is taken from a fresh read of the whole file, independent of where the reader
    // left the stream. ISIZE holds the length modulo 2^32, hence the narrowing of total; the full
    // total is then compared with the size ReadGzipHeader reported.
    Bytes all = ReadAll(path);
    return Get32(all, all.size() - 8) == crc && Get32(all, all.size() - 4) == static_cast<uint32_t>(total) &&
           total == usize;
}

TEST(HostileInputs, EachStopsWhereItsManifestSays) {
    TempDir dir;
    std::vector<THostileCase> rows = MakeInputs(dir);
    // Keeps the loop from passing on an empty or shortened manifest.
    ASSERT_GE(rows.size(), 25u);
    for (const THostileCase& r : rows) {
        if (r.Stage == "engine") continue;  // made and checked where the engine is
        SCOPED_TRACE(r.File + " " + r.Member + ": " + r.What);
        const std::string path = dir / ("in/" + r.File);
        const TResultCode number = ErrorNumber(r.Code);
        auto file = OpenFile(path);
        if (IsGzFile(r.File) || IsGzeFile(r.File)) {
            TGzFileInfo info;
            if (r.Stage == "header") {
                std::string name;
                uint32_t mtime;
                int64_t csize, usize;
                bool encrypted;
                // ReadGzipHeader returns a bare error number, so only the low byte of the
                // manifest's code is compared: 0x310B would be expected as 0x0B.
                EXPECT_EQ(ReadGzipHeader(*file, name, mtime, csize, usize, encrypted), r.Code & 0xFF);
                EXPECT_FALSE(GetGzFileInfo(path, info));
            } else {
                EXPECT_TRUE(GetGzFileInfo(path, info));
                if (IsGzeFile(r.File)) {
                    EXPECT_TRUE(info.Encrypted);
                } else {
                    // The check works both ways: rows marked "ok" must pass and other rows must
                    // fail. The stream is still at its start here, since GetGzFileInfo was given
                    // the path and not this stream.
                    EXPECT_EQ(GzipBodySound(*file, path), r.Stage == "ok");
                }
            }
            continue;
        }
        if (IsEncFile(r.File)) {
            EXPECT_LT(file->Size(), 8 + 2 + 10);  // shorter than the smallest record
            continue;
        }
        std::vector<TZipEntry> entries;
        int64_t dirOffset = 0;
        // Damage of this stage makes the whole directory unreadable, so the error arrives as an
        // exception and is compared with the full code.
        if (r.Stage == "dir") {
            try {
                ReadZipDirectory(*file, path, entries, dirOffset);
                ADD_FAILURE() << "read without error";
            } catch (const EZipError& e) {
                EXPECT_EQ(e.ZipError(), r.Code);
            }
            continue;
        }
        try {
            ReadZipDirectory(*file, path, entries, dirOffset);
        } catch (const EZipError& e) {
            // Recorded without ending the test, so the remaining rows still run.
            ADD_FAILURE() << e.what();
            continue;
        }
        // Points into entries, which must not change while it is in use. If a name occurs twice,
        // the last one is taken.
        const TZipEntry* entry = nullptr;
        for (const TZipEntry& e : entries)
            if (e.Name == r.Member) entry = &e;
        if (!entry) {
            ADD_FAILURE() << "member not listed";
            continue;
        }
        const TPkHeader& h = entry->Header;
        if (r.Stage == "entry") {
            // Here the directory itself reads well and the fault is stored in the one entry's
            // header. NameSafe must be false exactly when the fault is the unsafe name, and
            // ReadMemberHeader must refuse the entry in either case.
            EXPECT_EQ(h.ErrCode, number);
            EXPECT_EQ(h.NameSafe, number != rcUnsafeName);
            TZipFileInfo info;
            EXPECT_FALSE(ReadMemberHeader(*file, h, info));
            continue;
        }
        EXPECT_EQ(h.ErrCode, 0u);
        TZipFileInfo info;
        bool local = ReadMemberHeader(*file, h, info);
        if (r.Stage == "local") {
            EXPECT_FALSE(local);
            continue;
        }
        EXPECT_TRUE(local);
        if (local) {
            // Runs only after a successful ReadMemberHeader, which fills info and positions the
            // stream for the data.
            EXPECT_EQ(MemberDataSound(*file, h, info), r.Stage == "ok");
        }
    }
}

// The fallback for a count of 0xFFFF without a zip64 locator: an archive with exactly 65535 entries.
TEST(HostileInputs, ExactlyFFFFEntriesWithoutZip64) {
    Bytes zip;
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        // Taken before the local header is appended, because the central record must point at its
        // signature. A header is 30 bytes plus the name, so entry 0 starts at 0 and entry 1 at 31.
        offsets.push_back(static_cast<uint32_t>(zip.size()));
        std::string name = std::to_string(i);
        Put32(zip, ZipLocalHeaderSig);
        Put16(zip, 10); Put16(zip, 0); Put16(zip, 0); Put32(zip, 0); Put32(zip, 0);
        // Both sizes and the CRC are zero, which is consistent for an empty stored member, so the
        // next header follows the name directly.
        Put32(zip, 0); Put32(zip, 0); Put16(zip, static_cast<uint32_t>(name.size())); Put16(zip, 0);
        PutText(zip, name);
    }
    const uint32_t cdStart = static_cast<uint32_t>(zip.size());
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        std::string name = std::to_string(i);
        Put32(zip, ZipCentralHeaderSig);
        Put16(zip, 20); Put16(zip, 10); Put16(zip, 0); Put16(zip, 0); Put32(zip, 0); Put32(zip, 0);
        Put32(zip, 0); Put32(zip, 0); Put16(zip, static_cast<uint32_t>(name.size())); Put16(zip, 0); Put16(zip, 0);
        Put16(zip, 0); Put16(zip, 0); Put32(zip, 0x20); Put32(zip, offsets[i]);
        PutText(zip, name);
    }
    // Must be computed before the end record is appended, or the directory size would include that
    // record.
    const uint32_t cdSize = static_cast<uint32_t>(zip.size()) - cdStart;
    Put32(zip, ZipEndSig);
    Put16(zip, 0); Put16(zip, 0); Put16(zip, 0xFFFF); Put16(zip, 0xFFFF); Put32(zip, cdSize); Put32(zip, cdStart);
    Put16(zip, 0);
    TMemoryStream s(zip);
    std::vector<TZipEntry> entries;
    int64_t dirOffset = 0;
    ReadZipDirectory(s, "many.zip", entries, dirOffset);
    ASSERT_EQ(entries.size(), 0xFFFFu);
    EXPECT_EQ(dirOffset, cdStart);
    // Names are the entry numbers, so the last index shows that no entry was lost and that the
    // order was kept.
    EXPECT_EQ(entries[65534].Name, "65534");
    EXPECT_EQ(entries[65534].Header.ErrCode, 0u);
    TZipFileInfo info;
    // Follows an offset from the middle of the directory back to its local header.
    EXPECT_TRUE(ReadMemberHeader(s, entries[1234].Header, info));
}

}  // namespace
