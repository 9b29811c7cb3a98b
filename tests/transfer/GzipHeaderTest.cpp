// The gzip header reader: real gzip output and hand-built headers with the size subfield.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "FormatTestData.h"
#include "core/Stream.h"
#include "transfer/Crc32.h"
#include "transfer/GzipFile.h"
#include "transfer/Inflate.h"

using namespace qv;
using namespace qvtest;

namespace {

// The outputs of one header read, plus where the stream stood afterwards. Code starts at a value
// other than 0, so a result that was never filled in can't pass for a success.
struct THeader {
    TResultCode Code = 0xFFFF;
    std::string Name;
    uint32_t MTime = 0;
    int64_t CSize = 0;
    int64_t USize = 0;
    bool Encrypted = false;
    int64_t BodyAt = 0;
};

// BodyAt is taken from the stream right after the call, which lets tests check that the reader
// leaves it on the first body byte.
THeader Parse(TStream& s) {
    THeader h;
    h.Code = ReadGzipHeader(s, h.Name, h.MTime, h.CSize, h.USize, h.Encrypted);
    h.BodyAt = s.Position();
    return h;
}

THeader Parse(const Bytes& file) {
    TMemoryStream s(file);
    return Parse(s);
}

// A gzip member put together by hand.
struct TGzParts {
    // Flags alone decide which optional fields are written. A Name or Comment without its flag is
    // dropped, and a flag with an empty text still writes the terminating zero.
    uint8_t Flags = 0;
    uint8_t Os = 3;
    uint32_t MTime = 0x5F5E1000;
    Bytes Extra;            // the XLEN bytes (FEXTRA is set by the caller)
    std::string Name;       // without the terminating zero
    std::string Comment;
    Bytes Body;
    uint32_t Crc = 0;
    uint32_t ISize = 0;
};

// Joins the parts in the order gzip prescribes. Crc and ISize are written as given and not
// computed from Body, so the file can disagree with itself; that suits header tests, but such a
// file would not unpack.
Bytes BuildGz(const TGzParts& p, size_t* headerLength = nullptr) {
    Bytes out = {0x1F, 0x8B, 8, p.Flags};
    Put32(out, p.MTime);
    out.push_back(0);
    out.push_back(p.Os);
    if (p.Flags & GzFlagExtra) {
        Put16(out, static_cast<uint32_t>(p.Extra.size()));
        out.insert(out.end(), p.Extra.begin(), p.Extra.end());
    }
    if (p.Flags & GzFlagName) {
        PutText(out, p.Name);
        out.push_back(0);
    }
    if (p.Flags & GzFlagComment) {
        PutText(out, p.Comment);
        out.push_back(0);
    }
    // A fixed value, not the real checksum of the header. Tests with this flag still expect
    // success, so the reader must step over the field without comparing it.
    if (p.Flags & GzFlagHcrc) Put16(out, 0xBEEF);
    if (headerLength) *headerLength = out.size();
    out.insert(out.end(), p.Body.begin(), p.Body.end());
    Put32(out, p.Crc);
    Put32(out, p.ISize);
    return out;
}

// The size subfield (id 1, length 16) followed by `more` bytes of other subfields.
Bytes SizeSubfield(uint64_t csize, uint64_t usize, size_t more = 0, uint16_t id = 1) {
    // Takes 4 bytes for id and length and 16 for the two sizes, 20 in all, with the body length
    // first.
    Bytes x;
    Put16(x, id);
    Put16(x, 16);
    Put64(x, csize);
    Put64(x, usize);
    // Only the filler grows by `more`; the length field stays 16, so these bytes lie outside the
    // subfield but inside XLEN.
    x.resize(x.size() + more, 0x33);
    return x;
}

// Cuts to the first n bytes; n must not exceed the length, as resize would otherwise append zeros.
Bytes Shortened(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

TEST(GzipHeader, RealGzipOutputWithNameAndWithout) {
    TempDir dir;
    Bytes data = MakeData(300000, 3);
    WriteAll(dir / "report.txt", data);
    // The time is set before gzip runs because gzip stores it in the header. With -n it stores
    // neither name nor time, hence the empty name and the 0 expected for noname.gz.
    ASSERT_TRUE(RunIn(dir.Path(), "touch -d @1600000000 report.txt && gzip -k report.txt && gzip -n -c report.txt > noname.gz"));
    for (const char* file : {"report.txt.gz", "noname.gz"}) {
        SCOPED_TRACE(file);
        Bytes gz = ReadAll(dir / file);
        TMemoryStream s(gz);
        THeader h = Parse(s);
        ASSERT_EQ(h.Code, 0u);
        bool named = std::string(file) == "report.txt.gz";
        EXPECT_EQ(h.Name, named ? "report.txt" : "");
        EXPECT_EQ(h.MTime, named ? 1600000000u : 0u);
        // The fixed part has 10 bytes, and "report.txt" with its zero another 11, so the body
        // starts at 21.
        EXPECT_EQ(h.BodyAt, named ? 10 + 11 : 10);
        // Real gzip files don't record the body length. It is what remains between the header and
        // the 8 bytes of trailer.
        EXPECT_EQ(h.CSize, static_cast<int64_t>(gz.size()) - h.BodyAt - 8);
        EXPECT_EQ(h.USize, static_cast<int64_t>(data.size()));
        EXPECT_FALSE(h.Encrypted);
        // The stream stands on the body: it inflates to the data, and the trailer follows.
        TInflateReader reader(s, h.CSize);
        // One byte more than needed, so a body that inflated to too much would show in the count
        // returned.
        Bytes out(data.size() + 1);
        EXPECT_EQ(reader.Read(out.data(), out.size()), data.size());
        out.resize(data.size());
        EXPECT_TRUE(out == data);
        // The inflater must not keep bytes it read past the body, or the trailer could not be read
        // from here.
        EXPECT_EQ(s.Position(), static_cast<int64_t>(gz.size()) - 8);
        EXPECT_EQ(Get32(gz, gz.size() - 8), Crc32Update(0, data.data(), data.size()));
    }
}

TEST(GzipHeader, SizeSubfieldIsTakenOnlyWhenFirstAndLongEnough) {
    struct TCase {
        const char* What;
        Bytes Extra;
        bool Taken;
    };
    // All cases have the same body, so CSize must be 100 whether the subfield is taken or not.
    // Only USize tells the two apart.
    const Bytes body(100, 0x77);
    // 5000000000 doesn't fit in 32 bits, so it can't have come from ISIZE. The 19-byte case is one
    // byte short of a whole subfield.
    const TCase cases[] = {
        {"exactly 20 bytes", SizeSubfield(100, 5000000000ULL), true},
        {"followed by other subfields", SizeSubfield(100, 5000000000ULL, 12), true},
        {"XLEN below 20", Shortened(SizeSubfield(100, 5000000000ULL), 19), false},
        {"other first subfield id", SizeSubfield(100, 5000000000ULL, 0, 0x5041), false},
        {"short extra of another kind", Bytes{'A', 'P', 2, 0, 1, 2}, false},
        {"empty extra", Bytes{}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TGzParts p;
        p.Flags = GzFlagExtra | GzFlagName;
        p.Name = "big.bin";
        p.Extra = c.Extra;
        p.Body = body;
        // The value USize must fall back to when the subfield is passed over.
        p.ISize = 1234;
        size_t headerLength = 0;
        Bytes gz = BuildGz(p, &headerLength);
        THeader h = Parse(gz);
        ASSERT_EQ(h.Code, 0u);
        EXPECT_EQ(h.Name, "big.bin");
        // Also where the subfield isn't taken, its bytes must be skipped by XLEN, or the name and
        // the body would be looked for in the wrong place.
        EXPECT_EQ(h.BodyAt, static_cast<int64_t>(headerLength));
        EXPECT_EQ(h.CSize, 100);
        EXPECT_EQ(h.USize, c.Taken ? 5000000000LL : 1234);
    }
}

TEST(GzipHeader, BodyLengthOfTheSubfieldIsOnlyRecorded) {
    // The body runs from the header to the trailer whatever the subfield says of its length; the
    // uncompressed size it declares is kept (as a limit for the unpacking).
    for (const uint64_t recorded : std::vector<uint64_t>{11, 3, ~uint64_t{0}}) {
        SCOPED_TRACE(recorded);
        TGzParts p;
        p.Flags = GzFlagExtra | GzFlagName;
        // The real body has 10 bytes; the recorded lengths are one too many, too few, and the
        // largest 64-bit number.
        p.Extra = SizeSubfield(recorded, 10);
        p.Name = "n";
        p.Body = Bytes(10, 0);
        size_t headerLength = 0;
        const Bytes gz = BuildGz(p, &headerLength);
        TMemoryStream s(gz);
        TGzFileInfo info;
        ASSERT_EQ(ReadGzipHeader(s, info), rcOk);
        EXPECT_EQ(s.Position(), static_cast<int64_t>(headerLength));
        // The recorded value is kept but capped: 2^64 - 1 becomes INT64_MAX, so it doesn't turn
        // negative in the signed field.
        EXPECT_EQ(static_cast<uint64_t>(info.CSize), std::min<uint64_t>(recorded, INT64_MAX));
        EXPECT_EQ(info.USize, 10);
        EXPECT_TRUE(info.USizeDeclared);
    }
}

TEST(GzipHeader, ZeroSizesInTheSubfieldCountAsAbsent) {
    TGzParts p;
    p.Flags = GzFlagExtra;
    p.Extra = SizeSubfield(0, 0);
    p.Body = Bytes(50, 1);
    p.ISize = 77;
    THeader h = Parse(BuildGz(p));
    ASSERT_EQ(h.Code, 0u);
    // Both values come from elsewhere now: 50 is the distance from header to trailer, 77 is ISIZE.
    EXPECT_EQ(h.CSize, 50);
    EXPECT_EQ(h.USize, 77);
    TMemoryStream s(BuildGz(p));
    TGzFileInfo info;
    ASSERT_TRUE(ReadGzFileInfo(s, info));
    EXPECT_FALSE(info.USizeDeclared);  // ISIZE: the size modulo 2^32
}

TEST(GzipHeader, NameCommentAndHeaderCrcAllPresent) {
    TGzParts p;
    // With every optional field present, one that was skipped by the wrong length or taken in the
    // wrong order would shift BodyAt.
    p.Flags = GzFlagExtra | GzFlagName | GzFlagComment | GzFlagHcrc | GzFlagEncrypted;
    p.Extra = SizeSubfield(40, 999);
    // The literal is split because the "e" after \x9F is a hexadecimal digit and would be read as
    // part of the escape.
    p.Name = "Stra\xC3\x9F" "e.doc";
    p.Comment = "made by hand";
    p.Body = Bytes(40, 9);
    size_t headerLength = 0;
    Bytes gz = BuildGz(p, &headerLength);
    THeader h = Parse(gz);
    ASSERT_EQ(h.Code, 0u);
    EXPECT_EQ(h.Name, "Stra\xC3\x9F" "e.doc");  // OS 3: UTF-8 as it is
    EXPECT_EQ(h.BodyAt, static_cast<int64_t>(headerLength));
    EXPECT_EQ(h.CSize, 40);
    EXPECT_EQ(h.USize, 999);
    EXPECT_TRUE(h.Encrypted);
}

TEST(GzipHeader, NameOfOsZeroIsInTheAnsiCodePage) {
    TGzParts p;
    p.Flags = GzFlagName;
    // The same field is read differently by OS: here the single byte E9 has to become the two
    // UTF-8 bytes C3 A9, while names under OS 3 pass unchanged.
    p.Os = 0;
    p.Name = "caf\xE9.txt";
    p.Body = Bytes(3, 0);
    THeader h = Parse(BuildGz(p));
    ASSERT_EQ(h.Code, 0u);
    EXPECT_EQ(h.Name, "caf\xC3\xA9.txt");
}

TEST(GzipHeader, NotGzipAndTruncatedHeaders) {
    // Data that doesn't start like gzip counts as not gzip, and so does an empty stream.
    EXPECT_EQ(Parse(Bytes{}).Code, rcBadGzipHeader);
    EXPECT_EQ(Parse(Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}).Code, rcBadGzipHeader);
    Bytes text(100, 'a');
    EXPECT_EQ(Parse(text).Code, rcBadGzipHeader);

    TGzParts p;
    p.Flags = GzFlagExtra | GzFlagName | GzFlagComment | GzFlagHcrc;
    p.Extra = SizeSubfield(10, 10, 4);
    p.Name = "name";
    p.Comment = "comment";
    p.Body = Bytes(10, 0);
    size_t headerLength = 0;
    Bytes full = BuildGz(p, &headerLength);
    // Every cut inside the header, and every cut that leaves no room for the trailer.
    for (size_t cut = 0; cut < headerLength + 8; ++cut) {
        Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Parse(part).Code, cut < 10 ? rcBadGzipHeader : rcReadFailed) << cut;
    }

    // An unterminated name runs to the end of the file.
    Bytes open = {0x1F, 0x8B, 8, GzFlagName, 0, 0, 0, 0, 0, 3};
    // Everything after the 10 fixed bytes is name, without a zero, so the search for its end has
    // to stop at the end of the data.
    open.resize(5000, 'n');
    EXPECT_EQ(Parse(open).Code, rcReadFailed);
}

TEST(GzipHeader, ReadFailureGivesReadFailed) {
    class TFailing final : public TStream {
    public:
        // The error is thrown, not returned as a short count. The reader must turn it into a code,
        // since Parse has no handler and the exception would end the test.
        size_t Read(void*, size_t) override { throw EStreamError("failed", 5); }
        size_t Write(const void*, size_t) override { return 0; }
        int64_t Position() const override { return 0; }
        void Seek(int64_t) override {}
        // A size with room for a header, so the stream isn't turned away as too short before the
        // first read.
        int64_t Size() const override { return 100; }
    } failing;
    THeader h = Parse(failing);
    EXPECT_EQ(h.Code, rcReadFailed);
    EXPECT_EQ(h.Name, "");
}

TEST(GzipHeader, HeaderNotAtTheStartOfTheStream) {
    TGzParts p;
    p.Flags = GzFlagName;
    p.Name = "x";
    p.Body = Bytes(5, 5);
    p.ISize = 3;
    Bytes gz = {1, 2, 3};
    Bytes member = BuildGz(p);
    gz.insert(gz.end(), member.begin(), member.end());
    TMemoryStream s(gz);
    // The reader must start where the stream stands. BodyAt is still counted from the start of the
    // stream: 3 bytes in front, 10 fixed, and "x" with its zero.
    s.Seek(3);
    THeader h = Parse(s);
    ASSERT_EQ(h.Code, 0u);
    EXPECT_EQ(h.BodyAt, 3 + 12);
    EXPECT_EQ(h.CSize, 5);
    EXPECT_EQ(h.USize, 3);
}

TEST(GzipFileNames, ExtensionTests) {
    struct TCase {
        const char* Name;
        bool Gz, Gze, Enc;
    };
    // Only the last extension counts, in either case of letters and with its dot: "a.gz.enc" is an
    // .enc file and no .gz, "gz" is neither, and a directory called "dir.gz" says nothing about
    // the file in it.
    const TCase cases[] = {
        {"a.gz", true, false, false},        {"A.GZ", true, false, false},     {"a.txt.Gz", true, false, false},
        {"a.gze", false, true, false},       {"a.GZE", false, true, false},    {"a.enc", false, false, true},
        {"a.gz.enc", false, false, true},    {"a.gzip", false, false, false},  {"gz", false, false, false},
        {"dir.gz/file", false, false, false}, {"dir.gz/file.gze", false, true, false}, {".gz", true, false, false},
        {"a.gz.", false, false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsGzFile(c.Name), c.Gz) << c.Name;
        EXPECT_EQ(IsGzeFile(c.Name), c.Gze) << c.Name;
        EXPECT_EQ(IsEncFile(c.Name), c.Enc) << c.Name;
    }
}

TEST(GzipFileInfo, FromFiles) {
    TempDir dir;
    WriteAll(dir / "doc.txt", MakeData(5000, 1));
    ASSERT_TRUE(RunIn(dir.Path(), "touch -d @1500000000 doc.txt && gzip doc.txt && cp doc.txt.gz ro.gz"));
    namespace fs = std::filesystem;
    // Taking away all write permission is what should show as the read-only bit, 0x21 against 0x20
    // for the writable file.
    fs::permissions(dir / "ro.gz", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    WriteText(dir / "plain.gz", "not a gzip file at all");

    TGzFileInfo info;
    ASSERT_TRUE(GetGzFileInfo(dir / "doc.txt.gz", info));
    // The name comes from the header, where gzip put the original one, not from the path
    // "doc.txt.gz".
    EXPECT_EQ(info.Filename, "doc.txt");
    EXPECT_EQ(info.UnixTime, 1500000000u);
    EXPECT_EQ(info.USize, 5000);
    EXPECT_EQ(info.Attr, 0x20);
    EXPECT_FALSE(info.Encrypted);

    TGzFileInfo ro;
    ASSERT_TRUE(GetGzFileInfo(dir / "ro.gz", ro));
    EXPECT_EQ(ro.Attr, 0x21);

    TGzFileInfo bad;
    // Wrong content, a missing file and a directory must each give false, without an exception.
    EXPECT_FALSE(GetGzFileInfo(dir / "plain.gz", bad));
    EXPECT_FALSE(GetGzFileInfo(dir / "missing.gz", bad));
    EXPECT_FALSE(GetGzFileInfo(dir.Path(), bad));

    TMemoryStream s(ReadAll(dir / "doc.txt.gz"));
    TGzFileInfo fromStream;
    EXPECT_TRUE(ReadGzFileInfo(s, fromStream));
    EXPECT_EQ(fromStream.CSize, info.CSize);
    // A stream has no file behind it to take attributes from, so Attr stays 0 although the header
    // gives the same sizes.
    EXPECT_EQ(fromStream.Attr, 0);
}

}  // namespace
