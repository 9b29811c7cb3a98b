/*
 * Checks how the version record is read, once from the record linked into this binary and
 * otherwise from files built in memory. Record frames key=value text with a marker and a closing
 * NUL, MakeElf wraps that in a three-section file which ElfOptions can bend, and the tests write
 * the bytes to a temporary directory and pass the path to ReadVersionInfo. Filled puts old text
 * into the result first, so that cleared and untouched fields can be told apart: on failure
 * ReadVersionInfo empties them, while ParseVersionRecord leaves them alone.
 */
#include "support/TestSupport.h"
#include "core/SysInfo.h"
#include "core/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace qv;
using qvtest::TempDir;

// The record the build embedded in this very binary.
extern const char qvVersionRecord[];

namespace {

// The marker is 14 characters plus its NUL, hence the explicit 15; without a length the string
// would stop before the NUL. The NUL added at the end is the empty string that closes the record.
std::string Record(const std::string& body) { return std::string("QVVERSIONINFO1\0", 15) + body + std::string(1, '\0'); }

// Each entry ends in its own NUL. The last two, an unknown key and an entry without an equals
// sign, must be passed over without spoiling the rest.
const char kBody[] =
    "CompanyName=Maker\0FileDescription=Desc\0FileVersion=1.2.3.4\0InternalName=Inner\0"
    "LegalCopyright=\xC2\xA9 Maker\0Comments=Note\0Unknown=ignored\0NoEquals\0";
// The 1 taken off is the NUL the compiler appends; Record adds the closing one itself. The result
// is 157 bytes long.
const std::string kRecord = Record(std::string(kBody, sizeof kBody - 1));

// Writes the low width bytes of value in the chosen byte order. For 0x0102 in two bytes, big puts
// 01 at `at` and 02 after it, and little the reverse. The buffer must already reach to at + width,
// as nothing here grows it.
void Put(std::string& out, size_t at, uint64_t value, size_t width, bool big) {
    for (size_t i = 0; i < width; ++i)
        out[at + (big ? width - 1 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The defaults describe a readable 64-bit little-endian file, so a test changes just the property
// it is about.
struct ElfOptions {
    bool Is64 = true;
    bool Big = false;
    uint32_t VersionType = 1;           // SHT_PROGBITS
    uint64_t SectionCount = 3;          // what the header claims
    bool ExtendedNumbering = false;     // the count in section 0 instead
    std::string SectionName = ".qvversion";
    int64_t SizeDelta = 0;              // added to the record section's size
};

// A minimal ELF file: header, section names, the record, then the section header table
// (null section, names, record).
std::string MakeElf(const std::string& record, const ElfOptions& o = {}) {
    const size_t headerSize = o.Is64 ? 64 : 52;
    const size_t entrySize = o.Is64 ? 64 : 40;
    // A section header names its section by offset into this table. The leading NUL, the 9 letters
    // of .shstrtab and their NUL take 11 bytes, so the record section's name begins at offset 11
    // whatever SectionName is.
    const std::string names = std::string("\0.shstrtab\0", 11) + o.SectionName + std::string(1, '\0');
    const size_t namesAt = headerSize;
    const size_t recordAt = namesAt + names.size();
    const size_t tableAt = recordAt + record.size();
    // With kRecord and the 64-bit defaults the names lie at 64, the record at 86 and the table at
    // 243, which makes 435 bytes. Whatever is not set below stays zero, including the null
    // section.
    std::string out(tableAt + 3 * entrySize, '\0');
    std::memcpy(out.data(), "\x7F" "ELF", 4);
    out[4] = o.Is64 ? 2 : 1;
    out[5] = o.Big ? 2 : 1;
    out[6] = 1;
    const bool b = o.Big;
    Put(out, o.Is64 ? 0x28 : 0x20, tableAt, o.Is64 ? 8 : 4, b);
    Put(out, o.Is64 ? 0x3A : 0x2E, entrySize, 2, b);
    Put(out, o.Is64 ? 0x3C : 0x30, o.ExtendedNumbering ? 0 : o.SectionCount, 2, b);
    // Index of the section that holds the names; it must agree with the place the names get in the
    // table below.
    Put(out, o.Is64 ? 0x3E : 0x32, 1, 2, b);
    std::memcpy(out.data() + namesAt, names.data(), names.size());
    std::memcpy(out.data() + recordAt, record.data(), record.size());
    auto section = [&](size_t index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t at = tableAt + index * entrySize;
        Put(out, at, name, 4, b);
        Put(out, at + 4, type, 4, b);
        Put(out, at + (o.Is64 ? 0x18 : 0x10), offset, o.Is64 ? 8 : 4, b);
        Put(out, at + (o.Is64 ? 0x20 : 0x14), size, o.Is64 ? 8 : 4, b);
    };
    // ELF keeps a section count that does not fit the header in the size field of section 0, with
    // zero in the header. The reader has to follow that detour even for a count of 3.
    if (o.ExtendedNumbering) section(0, 0, 0, 0, o.SectionCount);
    section(1, 1, 3, namesAt, names.size());
    // The sum is made in signed arithmetic so that SizeDelta could also be negative. Only the
    // claimed size changes; the bytes in the file stay the same.
    section(2, 11, o.VersionType, recordAt, static_cast<uint64_t>(static_cast<int64_t>(record.size()) + o.SizeDelta));
    return out;
}

TVersionInfo Filled() {
    TVersionInfo info;
    info.Company = info.Description = info.Version = info.InternalName = info.Copyright = info.Comments = "old";
    return info;
}

void ExpectEmpty(const TVersionInfo& info) {
    EXPECT_EQ(info.Company, "");
    EXPECT_EQ(info.Description, "");
    EXPECT_EQ(info.Version, "");
    EXPECT_EQ(info.InternalName, "");
    EXPECT_EQ(info.Copyright, "");
    EXPECT_EQ(info.Comments, "");
}

}  // namespace

TEST(ReadVersionInfo, ReadsTheRecordOfThisTestBinary) {
    // The record in memory, up to its closing empty string.
    const char* p = qvVersionRecord;
    while (*p) p += std::strlen(p) + 1;
    TVersionInfo expected;
    // p stands on the closing empty string, so 1 is added to count its NUL as part of the record.
    ASSERT_TRUE(ParseVersionRecord(qvVersionRecord, static_cast<size_t>(p - qvVersionRecord) + 1, expected));

    TVersionInfo info = Filled();
    ASSERT_TRUE(ReadVersionInfo(ProgramFile(), info));
    EXPECT_EQ(info.InternalName, "QvRestore");
    EXPECT_EQ(info.Company, "QvRestore developers");
    EXPECT_EQ(info.Description, "Restore Quorvel files");
    EXPECT_EQ(info.Version, expected.Version);
    EXPECT_FALSE(info.Version.empty());
    EXPECT_EQ(info.Copyright, expected.Copyright);
    EXPECT_EQ(info.Comments, "");
}

TEST(ReadVersionInfo, SyntheticElfFilesOfEveryClassAndByteOrder) {
    TempDir dir;
    for (bool is64 : {false, true}) {
        for (bool big : {false, true}) {
            ElfOptions o;
            o.Is64 = is64;
            o.Big = big;
            const std::string file = dir / "elf";
            qvtest::WriteText(file, MakeElf(kRecord, o));
            TVersionInfo info = Filled();
            ASSERT_TRUE(ReadVersionInfo(file, info)) << is64 << big;
            EXPECT_EQ(info.Company, "Maker");
            EXPECT_EQ(info.Description, "Desc");
            EXPECT_EQ(info.Version, "1.2.3.4");
            EXPECT_EQ(info.InternalName, "Inner");
            EXPECT_EQ(info.Copyright, "\xC2\xA9 Maker");
            EXPECT_EQ(info.Comments, "Note");
        }
    }
    ElfOptions extended;
    extended.ExtendedNumbering = true;
    qvtest::WriteText(dir / "ext", MakeElf(kRecord, extended));
    TVersionInfo info;
    EXPECT_TRUE(ReadVersionInfo(dir / "ext", info));
    EXPECT_EQ(info.Version, "1.2.3.4");
}

TEST(ReadVersionInfo, DamagedOrMissingRecordsGiveFalseAndEmptyFields) {
    TempDir dir;
    struct Case {
        const char* What;
        std::string Bytes;
    };
    ElfOptions nobits, wrongName, tooMany, pastEnd, huge;
    nobits.VersionType = 8;
    wrongName.SectionName = ".qvversioX";
    tooMany.SectionCount = 0xFFFF;
    pastEnd.SizeDelta = 4096;
    huge.SizeDelta = 1LL << 40;
    const std::string unterminated = std::string("QVVERSIONINFO1\0InternalName=X\0", 30);
    // Each case breaks one thing. Cutting at 200 bytes ends the file inside the record, so the
    // header points to a table at 243 that is not there. The last case is no ELF file and so
    // reaches the marker scan, which must refuse a record without its closing NUL.
    Case cases[] = {
        {"section without data", MakeElf(kRecord, nobits)},
        {"no such section", MakeElf(kRecord, wrongName)},
        {"section table past the end", MakeElf(kRecord, tooMany)},
        {"section past the end", MakeElf(kRecord, pastEnd)},
        {"huge section", MakeElf(kRecord, huge)},
        {"record without its end", MakeElf(unterminated)},
        {"record without marker", MakeElf(kRecord.substr(15))},
        {"ELF header only", MakeElf(kRecord).substr(0, 64)},
        {"truncated ELF", MakeElf(kRecord).substr(0, 200)},
        {"plain text", "just some text\n"},
        {"empty", ""},
        {"marker without record end in text", "xx" + unterminated},
    };
    for (const Case& c : cases) {
        qvtest::WriteText(dir / "f", c.Bytes);
        TVersionInfo info = Filled();
        EXPECT_FALSE(ReadVersionInfo(dir / "f", info)) << c.What;
        ExpectEmpty(info);
    }
    TVersionInfo info = Filled();
    EXPECT_FALSE(ReadVersionInfo(dir / "missing", info));
    ExpectEmpty(info);
    // A directory is a path that exists but holds no file data; it must fail like a missing file,
    // with the fields cleared again.
    info = Filled();
    EXPECT_FALSE(ReadVersionInfo(dir.Path(), info));
    ExpectEmpty(info);
}

TEST(ReadVersionInfo, RecordInsideAnotherKindOfFile) {
    TempDir dir;
    // The marker straddles the 1 MiB blocks of the scan; a broken record before it is passed over.
    std::string data(1048576 - 7, 'x');
    data += "QVVERSIONINFO1";  // not followed by NUL: no marker
    data += std::string("QVVERSIONINFO1\0", 15) + "InternalName=Bad";  // runs into the next record
    data += std::string(1, '\0') + "zz";
    // The good record's marker starts 5 bytes before the 2 MiB boundary, leaving 10 of its 15
    // bytes in the next block. The first false marker is split 7 and 7 at 1 MiB.
    const size_t at = 2 * 1048576 - 5;
    data.resize(at, 'y');
    data += kRecord + "trailing";
    qvtest::WriteText(dir / "blob", data);
    TVersionInfo info = Filled();
    ASSERT_TRUE(ReadVersionInfo(dir / "blob", info));
    EXPECT_EQ(info.InternalName, "Inner");
    EXPECT_EQ(info.Version, "1.2.3.4");
}

TEST(ReadVersionInfo, ExecutableWithoutTheSection) {
    if (!qvtest::HaveTool("objcopy")) GTEST_SKIP() << "objcopy missing";
    TempDir dir;
    const std::string copy = dir / "stripped";
    ASSERT_EQ(qvtest::Run("objcopy --remove-section .qvversion " + qvtest::Quote(ProgramFile()) + " " +
                          qvtest::Quote(copy)),
              0);
    TVersionInfo info = Filled();
    // The reader's own marker text is still in the file, but only the section counts in an ELF file.
    EXPECT_FALSE(ReadVersionInfo(copy, info));
    ExpectEmpty(info);
}

TEST(ParseVersionRecord, Bounds) {
    TVersionInfo info;
    EXPECT_TRUE(ParseVersionRecord(kRecord.data(), kRecord.size(), info));
    EXPECT_EQ(info.Comments, "Note");
    // Every shorter length must fail, even 156 of 157 bytes, where just the closing NUL is
    // lacking. The fields may therefore be assigned only once the whole record has proved good.
    for (size_t n = 0; n < kRecord.size(); ++n) {
        TVersionInfo partial = Filled();
        EXPECT_FALSE(ParseVersionRecord(kRecord.data(), n, partial)) << n;
        EXPECT_EQ(partial.Version, "old") << "unchanged on failure";
    }
    EXPECT_FALSE(ParseVersionRecord(nullptr, 10, info));
}
