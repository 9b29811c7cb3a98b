// The zip directory and local-header reader against archives made at test time by 7z, Info-ZIP zip,
// bsdtar and Python's zipfile.
#include <gtest/gtest.h>

#include <algorithm>

#include "FormatTestData.h"
#include "core/CodePages.h"
#include "core/FileStream.h"
#include "transfer/Crc32.h"
#include "transfer/Inflate.h"
#include "transfer/ZipError.h"
#include "transfer/ZipFormat.h"

using namespace qv;
using namespace qvtest;

namespace {

// Keeps the parsed directory together with the open file, because Extract seeks and reads members
// through that same stream. The offset stays -1 until a directory has been read.
struct TArchive {
    std::vector<TZipEntry> Entries;
    int64_t DirectoryOffset = -1;
    std::unique_ptr<TFileStream> File;

    // Tests name members with forward slashes and NativeName turns them into the form that entries
    // carry. The result refers into Entries, so it must not outlive the archive. An absent name
    // throws, which ends the test instead of handing back a dummy entry.
    const TZipEntry& Get(const std::string& name) const {
        for (const TZipEntry& e : Entries)
            if (e.Name == NativeName(name)) return e;
        throw std::runtime_error("no member " + name);
    }
};

// An unreadable file throws here, and errors of the directory reader pass through to the caller;
// NotAZipArchive depends on that.
TArchive Open(const std::string& path) {
    TArchive a;
    int err = 0;
    a.File = TFileStream::OpenRead(path, err);
    if (!a.File) throw std::runtime_error("cannot open " + path);
    ReadZipDirectory(*a.File, path, a.Entries, a.DirectoryOffset);
    return a;
}

// Extracts an unencrypted member through its checked local header; returns its bytes.
Bytes Extract(TArchive& a, const TPkHeader& h) {
    TZipFileInfo info;
    // ReadMemberHeader finds the local header through the entry and leaves the stream at the first
    // data byte. The reads below start from there without a seek of their own.
    EXPECT_TRUE(ReadMemberHeader(*a.File, h, info)) << h.FName;
    EXPECT_EQ(a.File->Position(), info.DataOffset);
    Bytes out(static_cast<size_t>(info.USize));
    if (info.RealMethod == ZipMethodDeflate) {
        TInflateReader reader(*a.File, info.CSize);
        // One byte more than the declared size is asked for, so a stream that inflates too far is
        // noticed: for 3000 bytes the read may return up to 3001 and must return 3000.
        Bytes probe(out.size() + 1);
        EXPECT_EQ(reader.Read(probe.data(), probe.size()), out.size());
        std::copy(probe.begin(), probe.begin() + static_cast<std::ptrdiff_t>(out.size()), out.begin());
    } else {
        size_t got = 0;
        while (got < out.size()) {
            size_t n = a.File->Read(out.data() + got, out.size() - got);
            // A read may deliver less than asked, hence the loop; 0 means the end of the file, and
            // leaving here lets the count check below report the missing bytes instead of looping
            // forever.
            if (n == 0) break;
            got += n;
        }
        EXPECT_EQ(got, out.size());
    }
    if (ShouldCheckCrc(h)) {
        EXPECT_EQ(Crc32Update(0, out.data(), out.size()), info.Crc) << h.FName;
    }
    return out;
}

class ZipDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        FSmall = MakeData(3000, 11);
        // This content must not compress: the 7z test expects the member to be stored even at the
        // highest level. FSmall, in contrast, is expected to be deflated.
        FRandom = MakeData(70000, 12, false);
        MakeDirs(FDir / "d/sub");
        WriteAll(FDir / "d/a.txt", FSmall);
        WriteAll(FDir / "d/empty.txt", {});
        WriteAll(FDir / "d/sub/r.bin", FRandom);
    }
    // Runs the script inside the temporary folder, so scripts use relative names and can read the
    // tree under d. The result is false when python3 is missing or the script fails, and callers
    // assert on it.
    bool Python(const std::string& script) {
        WriteText(FDir / "make.py", "import zipfile, struct\n" + script);
        return RunIn(FDir.Path(), "python3 make.py");
    }
    // The three files and two folders of the tree, checked and (where not encrypted) extracted.
    void CheckTree(TArchive& a) {
        // A fatal assertion in a helper leaves only the helper; the calling test goes on after it.
        ASSERT_EQ(a.Entries.size(), 5u);
        for (const TZipEntry& e : a.Entries) EXPECT_EQ(e.Header.ErrCode, 0u) << e.Name;
        EXPECT_TRUE(a.Get("d/").Header.IsDir);
        EXPECT_TRUE(a.Get("d/sub/").Header.IsDir);
        const TPkHeader& empty = a.Get("d/empty.txt").Header;
        EXPECT_FALSE(empty.IsDir);
        EXPECT_EQ(empty.USize, 0);
        EXPECT_EQ(a.Get("d/a.txt").Header.USize, 3000);
        EXPECT_EQ(a.Get("d/sub/r.bin").Header.USize, 70000);
        EXPECT_GT(a.DirectoryOffset, 0);
        // Extract has no decryption, so for encrypted archives the check ends with what the
        // directory says.
        if (a.Get("d/a.txt").Header.Encrypted()) return;
        EXPECT_TRUE(Extract(a, a.Get("d/a.txt").Header) == FSmall);
        EXPECT_TRUE(Extract(a, a.Get("d/sub/r.bin").Header) == FRandom);
        EXPECT_TRUE(Extract(a, empty).empty());
    }

    TempDir FDir;
    Bytes FSmall, FRandom;
};

TEST_F(ZipDirectory, InfoZipPlainAndForcedZip64) {
    if (!HavePeer("zip")) GTEST_SKIP() << "zip missing";
    ASSERT_TRUE(RunIn(FDir.Path(), "zip -q -r plain.zip d && zip -q -r -fz z64.zip d"));
    TArchive plain = Open(FDir / "plain.zip");
    CheckTree(plain);
    EXPECT_EQ(plain.Get("d/").Header.VersionNeeded, 10);  // Info-ZIP writes 1.0 for what it stores
    TArchive z64 = Open(FDir / "z64.zip");
    CheckTree(z64);
    // 45 stands for version 4.5 of the format, the one that brought zip64. The forced archive asks
    // for it although the sizes would fit in 32 bits.
    EXPECT_EQ(z64.Get("d/a.txt").Header.VersionNeeded, 45);
    EXPECT_EQ(z64.Get("d/a.txt").Header.Method, ZipMethodDeflate);
    EXPECT_FALSE(z64.Get("d/a.txt").Header.Zip64);  // zip64 fields, but small values
}

TEST_F(ZipDirectory, SevenZipAesMembers) {
    if (!HavePeer("7z")) GTEST_SKIP() << "7z missing";
    // The strength byte 1, 2 or 3 goes with keys of 128, 192 or 256 bits. The levels cover both
    // stored and deflated data beneath the encryption.
    struct TCase {
        const char* Mode;
        uint8_t Strength;
        const char* Level;
    };
    for (const TCase& c : {TCase{"AES128", 1, "-mx=5"}, TCase{"AES192", 2, "-mx=0"}, TCase{"AES256", 3, "-mx=9"},
                           TCase{"AES256", 3, "-mx=0"}}) {
        SCOPED_TRACE(std::string(c.Mode) + c.Level);
        std::string name = std::string(c.Mode) + c.Level + ".zip";
        ASSERT_TRUE(RunIn(FDir.Path(), std::string("7z a -tzip ") + c.Level + " -mem=" + c.Mode + " -pSecret1 " +
                                           Quote(name) + " d >/dev/null"));
        TArchive a = Open(FDir / name);
        CheckTree(a);
        for (const char* member : {"d/a.txt", "d/sub/r.bin", "d/empty.txt"}) {
            const TPkHeader& h = a.Get(member).Header;
            EXPECT_TRUE(h.Encrypted()) << member;
            // An AES entry has two methods: CompMethode keeps the AES marker of the header, while
            // Method gives the compression named in the AES block. Code that picks a decompressor
            // needs the second.
            EXPECT_EQ(h.CompMethode, ZipMethodAes);
            EXPECT_EQ(h.AesStrength, c.Strength);
            EXPECT_EQ(h.AesVersion, 2);
            // AE-2 members do not carry a usable CRC and rely on their authentication code, so
            // comparing a CRC would reject good data.
            EXPECT_FALSE(ShouldCheckCrc(h));
            TZipFileInfo info;
            // Reading the local header must give the same method, strength and size as the central
            // entry, and this holds for the empty member as well.
            ASSERT_TRUE(ReadMemberHeader(*a.File, h, info)) << member;
            EXPECT_EQ(info.RealMethod, h.Method);
            EXPECT_EQ(info.AesStrength, c.Strength);
            EXPECT_EQ(info.CSize, h.CSize);
            EXPECT_EQ(a.File->Position(), info.DataOffset);
        }
        // Random data is stored even when compression was asked for.
        EXPECT_EQ(a.Get("d/sub/r.bin").Header.Method, ZipMethodStored);
        EXPECT_EQ(a.Get("d/a.txt").Header.Method, std::string(c.Level) == "-mx=0" ? ZipMethodStored : ZipMethodDeflate);
    }
}

TEST_F(ZipDirectory, BsdtarAesWithDataDescriptors) {
    if (!HavePeer("bsdtar")) GTEST_SKIP() << "bsdtar missing";
    ASSERT_TRUE(RunIn(FDir.Path(), "bsdtar --format zip --options zip:encryption=aes256 --passphrase Secret1 -cf aes.zip d"
                                   " && bsdtar --format zip -cf plain.zip d"));
    TArchive plain = Open(FDir / "plain.zip");
    CheckTree(plain);  // sizes come from the directory: the local headers hold 0
    TArchive a = Open(FDir / "aes.zip");
    CheckTree(a);
    const TPkHeader& h = a.Get("d/a.txt").Header;
    EXPECT_TRUE(h.GpFlag & ZipFlagDataDescriptor);
    // bsdtar writes AE-1 here where 7z writes AE-2, so the two tests cover both answers of
    // ShouldCheckCrc.
    EXPECT_EQ(h.AesVersion, 1);
    EXPECT_EQ(h.AesStrength, 3);
    EXPECT_EQ(h.CRC, Crc32Update(0, FSmall.data(), FSmall.size()));
    EXPECT_TRUE(ShouldCheckCrc(h));  // AE-1 keeps the CRC: it is checked
    TZipFileInfo info;
    ASSERT_TRUE(ReadMemberHeader(*a.File, h, info));
    // The local header has no sizes in this archive, so ReadMemberHeader has to take them and the
    // CRC from the central entry.
    EXPECT_EQ(info.CSize, h.CSize);
    EXPECT_EQ(info.Crc, h.CRC);
    // The local header alone has no sizes.
    a.File->Seek(h.Offset);
    TZipFileInfo local;
    ASSERT_TRUE(ReadLocalHeader(*a.File, local));
    EXPECT_EQ(local.CSize, 0);
    EXPECT_EQ(local.Filename, NativeName("d/a.txt"));
}

TEST_F(ZipDirectory, PythonNamesZip64AndComments) {
    ASSERT_TRUE(Python(R"(
z = zipfile.ZipFile('py.zip', 'w', zipfile.ZIP_DEFLATED)
with z.open('big/forced.bin', 'w', force_zip64=True) as f:
    f.write(open('d/sub/r.bin', 'rb').read())
z.writestr('GrQn.txt', b'oem name')
z.writestr('Stra\u00dfe/na\u00efve.txt', b'utf-8 name')
info = zipfile.ZipInfo('commented.txt')
info.comment = b'a comment on the member'
z.writestr(info, b'x' * 100)
z.writestr('win\\style\\name.txt', b'backslashes')
z.comment = b'an archive comment PK\x05\x06 with a false end signature'
z.close()
data = open('py.zip', 'rb').read().replace(b'GrQn.txt', b'Gr\x81n.txt')
open('py.zip', 'wb').write(data)
)"));
    // The script swaps one name for another of the same 8 bytes, in the local header and in the
    // directory, so lengths and offsets stay valid. The byte is patched in afterwards because
    // zipfile sets the UTF-8 flag for names that are not ASCII. The archive comment holds a second
    // end signature behind the real one: a search from the end of the file meets the false one
    // first and must go past it.
    TArchive a = Open(FDir / "py.zip");
    ASSERT_EQ(a.Entries.size(), 5u);
    for (const TZipEntry& e : a.Entries) EXPECT_EQ(e.Header.ErrCode, 0u) << e.Name;
    EXPECT_EQ(a.Entries[1].Name, "Gr\xC3\xBCn.txt");  // cp437 0x81 without the UTF-8 flag: u-umlaut
    // FName keeps the raw bytes of the archive; only Name is converted.
    EXPECT_EQ(a.Entries[1].Header.FName, "Gr\x81n.txt");
    // The literal is split before the "e" because a hex escape takes in all hex digits that follow
    // it, and "e" is one.
    EXPECT_EQ(a.Entries[2].Name, NativeName("Stra\xC3\x9F" "e/na\xC3\xAFve.txt"));
    EXPECT_TRUE(a.Entries[2].Header.GpFlag & ZipFlagUtf8);
    // The backslashes in the stored name count as separators, so this entry lands in the same
    // folders as one written with slashes. Reaching it also means that the comment of the entry
    // before it was skipped by its right length.
    EXPECT_EQ(a.Entries[4].Name, NativeName("win/style/name.txt"));
    EXPECT_TRUE(Extract(a, a.Get("big/forced.bin").Header) == FRandom);
    // A ZipInfo made by hand defaults to stored even in a deflating archive, so this member takes
    // the copying branch of Extract.
    EXPECT_EQ(Extract(a, a.Get("commented.txt").Header), Bytes(100, 'x'));
    Bytes oem = Extract(a, a.Entries[1].Header);
    EXPECT_EQ(std::string(oem.begin(), oem.end()), "oem name");
    // The forced zip64 local header carries its sizes in a zip64 block.
    a.File->Seek(a.Get("big/forced.bin").Header.Offset);
    TZipFileInfo local;
    ASSERT_TRUE(ReadLocalHeader(*a.File, local));
    // The size has to come out of the zip64 block, not from the marker value in the 32-bit field.
    EXPECT_EQ(local.USize, 70000);
}

TEST_F(ZipDirectory, NamesWithoutTheUtf8Flag) {
    // zip on Linux stores the UTF-8 bytes of the names as they are, without the flag.
    if (HavePeer("zip")) {
        for (const char* n : {"Gr\xC3\xBC\xC3\x9F" "e.txt", "Gr\xC3\xB6\xC3\x9F" "e.txt", "Gr\xC3\xBC\xC3\xB6" "e.txt"})
            WriteText(FDir / n, n);
        ASSERT_TRUE(RunIn(FDir.Path(), "LC_ALL=C.UTF-8 zip -q unix.zip Gr*e.txt"));
        TArchive a = Open(FDir / "unix.zip");
        ASSERT_EQ(a.Entries.size(), 3u);
        std::vector<std::string> names;
        for (const TZipEntry& e : a.Entries) {
            EXPECT_FALSE(e.Header.GpFlag & ZipFlagUtf8);
            // The high byte names the host system, and 3 is Unix. With no UTF-8 flag set, this is
            // what lets the reader take the bytes as UTF-8.
            EXPECT_EQ(e.Header.VersionMadeBy >> 8, 3);
            names.push_back(e.Name);
        }
        // Sorted so that the order in which the shell expands the pattern does not matter. Bytes
        // decide: C3 B6 comes before C3 BC, and after an equal start C3 9F before C3 B6.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Gr\xC3\xB6\xC3\x9F" "e.txt", "Gr\xC3\xBC\xC3\x9F" "e.txt",
                                                   "Gr\xC3\xBC\xC3\xB6" "e.txt"}));
    }
    // The host decides: the same bytes from another host, and bytes that are no UTF-8, take the OEM table.
    ASSERT_TRUE(Python(R"(
z = zipfile.ZipFile('hosts.zip', 'w')
for name, host in (('unixUTF8.txt', 3), ('fatUTF8.txt', 0), ('unixOEM.txt', 3)):
    info = zipfile.ZipInfo(name)
    info.create_system = host
    z.writestr(info, b'x')
z.close()
data = open('hosts.zip', 'rb').read()
data = data.replace(b'unixUTF8', b'Gr\xc3\xbc\xc3\x9f' b'e.').replace(b'fatUTF8', b'Gr\xc3\xbc\xc3\x9f' b'e')
data = data.replace(b'unixOEM', b'Gr\x81n\x81\x81\x81')
open('hosts.zip', 'wb').write(data)
)"));
    // The placeholders have the byte length of what replaces them (8, 7 and 7), so no offset in
    // the archive moves. That padding is why the first name ends in "e..txt".
    TArchive h = Open(FDir / "hosts.zip");
    ASSERT_EQ(h.Entries.size(), 3u);
    EXPECT_EQ(h.Entries[0].Name, "Gr\xC3\xBC\xC3\x9F" "e..txt");
    // Host 0 with valid UTF-8 bytes: the host outweighs the look of the bytes, and they go through
    // the OEM table.
    EXPECT_EQ(h.Entries[1].Name, OemNameToUtf8("Gr\xc3\xbc\xc3\x9f" "e.txt"));
    // Host 3, but a lone 0x81 is not valid UTF-8, so the OEM table is used here too and each 0x81
    // becomes a u-umlaut.
    EXPECT_EQ(h.Entries[2].Name, "Gr\xC3\xBCn\xC3\xBC\xC3\xBC\xC3\xBC.txt");
    for (const TZipEntry& e : h.Entries) {
        TZipFileInfo info;
        ASSERT_TRUE(ReadMemberHeader(*h.File, e.Header, info));
        EXPECT_EQ(info.Filename, e.Name);  // the local header by the same rule
    }
}

TEST_F(ZipDirectory, EmptyArchiveHoldsOnlyTheEndRecord) {
    ASSERT_TRUE(Python("zipfile.ZipFile('empty.zip', 'w').close()\n"
                       "z = zipfile.ZipFile('empty-comment.zip', 'w'); z.comment = b'nothing here'; z.close()\n"));
    // An empty archive is just the 22-byte end record at offset 0, which is also where its
    // directory would start. With a comment behind it, the record is no longer the last 22 bytes
    // and has to be searched for.
    for (const char* name : {"empty.zip", "empty-comment.zip"}) {
        TArchive a = Open(FDir / name);
        EXPECT_TRUE(a.Entries.empty());
        EXPECT_EQ(a.DirectoryOffset, 0);
    }
}

TEST_F(ZipDirectory, StoredEmptyFileIsNotAFolder) {
    ASSERT_TRUE(Python(R"(
z = zipfile.ZipFile('e.zip', 'w')
z.writestr('empty', b'')
z.writestr('folder/', b'')
z.writestr('winfolder\\', b'')
z.close()
)"));
    TArchive a = Open(FDir / "e.zip");
    ASSERT_EQ(a.Entries.size(), 3u);
    // Size 0 alone does not make a folder; a separator at the end of the name does, and a
    // backslash counts as well as a slash.
    EXPECT_FALSE(a.Entries[0].Header.IsDir);
    EXPECT_TRUE(a.Entries[1].Header.IsDir);
    EXPECT_TRUE(a.Entries[2].Header.IsDir);
    EXPECT_EQ(a.Entries[2].Name, NativeName("winfolder/"));
}

TEST_F(ZipDirectory, NotAZipArchive) {
    WriteText(FDir / "text.zip", std::string(1000, 'a'));
    // Has the right signature but is shorter than the 22-byte end record. The other two files
    // cover no signature at all and no bytes at all.
    WriteAll(FDir / "tiny.zip", Bytes{'P', 'K', 5, 6});
    WriteAll(FDir / "nothing.zip", {});
    for (const char* name : {"text.zip", "tiny.zip", "nothing.zip"}) {
        SCOPED_TRACE(name);
        try {
            Open(FDir / name);
            ADD_FAILURE() << "no error";
        } catch (const EZipError& e) {
            EXPECT_EQ(e.ZipError(), 0x4120u);
            // The message carries the path that was handed to ReadZipDirectory, so it must match
            // what Open passed on.
            EXPECT_EQ(std::string(e.what()), "Error reading from \"" + (FDir / name) + "\"");
        }
    }
}

}  // namespace

namespace {

// Info-ZIP's forced zip64 archive points to its directory only through the zip64 records;
// damage to them is damage to the directory.
TEST_F(ZipDirectory, DamagedZip64RecordsRaise) {
    if (!HavePeer("zip")) GTEST_SKIP() << "zip missing";
    ASSERT_TRUE(RunIn(FDir.Path(), "zip -q -r -fz z64.zip d"));
    const Bytes good = ReadAll(FDir / "z64.zip");
    // zip wrote no archive comment, so the end record is exactly the last 22 bytes. The zip64
    // locator takes the 20 bytes before it and holds the position of the zip64 record at its
    // offset 8. The assertions confirm this layout before the cases patch bytes by it.
    const size_t end = good.size() - 22;
    ASSERT_EQ(Get32(good, end), ZipEndSig);
    ASSERT_EQ(Get32(good, end + 16), 0xFFFFFFFFu);  // the directory offset is only in the zip64 record
    const size_t locator = end - 20;
    ASSERT_EQ(Get32(good, locator), Zip64LocatorSig);
    // The field has 64 bits; its low half is enough for an archive this small.
    const size_t record = Get32(good, locator + 8);
    ASSERT_EQ(Get32(good, record), Zip64EndSig);

    struct TCase {
        const char* What;
        size_t At;
        uint32_t Value;
    };
    // In the zip64 record the entry count is at 32, the directory size at 40 and the directory
    // offset at 48. The value 0x7FFFFFF0 lies far beyond the file without turning negative. A
    // locator value of end - 10 leaves 32 bytes up to the end of the file, too few for a 56-byte
    // record. The count 0x00FFFFFF is over 16 million entries of at least 46 bytes each, more than
    // the directory can hold.
    const TCase cases[] = {
        {"locator signature", locator, 0x12345678},
        {"locator points past the end", locator + 8, 0x7FFFFFF0},
        {"locator points into the end record", locator + 8, static_cast<uint32_t>(end - 10)},
        {"zip64 record signature", record, 0x12345678},
        {"directory offset past the end", record + 48, 0x7FFFFFF0},
        {"directory size past the end", record + 40, 0x7FFFFFF0},
        {"entry count beyond the directory", record + 32, 0x00FFFFFF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes bad = good;
        // Replaces four bytes, low byte first as zip stores numbers. The upper half of a 64-bit
        // field keeps its zeros, so the new value is the whole value.
        bad[c.At] = static_cast<uint8_t>(c.Value);
        bad[c.At + 1] = static_cast<uint8_t>(c.Value >> 8);
        bad[c.At + 2] = static_cast<uint8_t>(c.Value >> 16);
        bad[c.At + 3] = static_cast<uint8_t>(c.Value >> 24);
        TMemoryStream s(bad);
        std::vector<TZipEntry> entries;
        int64_t dirOffset = 0;
        try {
            ReadZipDirectory(s, "z64.zip", entries, dirOffset);
            ADD_FAILURE() << "no error";
        } catch (const EZipError& e) {
            EXPECT_EQ(e.ZipError(), 0x4120u);
            // An error must not leave a partly filled list behind.
            EXPECT_TRUE(entries.empty());
        }
    }
}

// A central entry whose sizes or name disagree with its local header is refused at extraction.
TEST_F(ZipDirectory, LocalHeaderMustAgreeWithItsEntry) {
    ASSERT_TRUE(Python(R"(
z = zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_DEFLATED)
z.writestr('member.txt', b'data ' * 100)
z.close()
)"));
    // With a single member the local header starts at offset 0, so the field offsets of the header
    // serve directly as positions in the file.
    const Bytes good = ReadAll(FDir / "a.zip");
    ASSERT_EQ(Get32(good, 0), ZipLocalHeaderSig);
    struct TCase {
        const char* What;
        size_t At;
        uint8_t Xor;
        bool Readable;
    };
    // XOR makes sure that the byte really changes. Method 8 becomes 0, deflated turning into
    // stored; the first letter "m" with 0x20 flipped becomes "M", so a difference in case alone is
    // refused. A changed time is tolerated, as it has no bearing on finding or unpacking the data.
    const TCase cases[] = {
        {"local signature", 0, 0x01, false},  {"local method", 8, 0x08, false}, {"local CRC", 14, 0x01, false},
        {"local csize", 18, 0x01, false},     {"local usize", 22, 0x01, false}, {"local name", 30, 0x20, false},
        {"local time only", 10, 0x01, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes bad = good;
        bad[c.At] ^= c.Xor;
        TMemoryStream s(bad);
        std::vector<TZipEntry> entries;
        int64_t dirOffset = 0;
        // The directory itself is intact and must still be read without an error; the disagreement
        // shows only once ReadMemberHeader looks at the local header.
        ReadZipDirectory(s, "a.zip", entries, dirOffset);
        ASSERT_EQ(entries.size(), 1u);
        TZipFileInfo info;
        EXPECT_EQ(ReadMemberHeader(s, entries[0].Header, info), c.Readable);
    }
}

}  // namespace

namespace {

// The AES block decides whether a member can be read at all.
TEST_F(ZipDirectory, AesBlockIsChecked) {
    if (!HavePeer("7z")) GTEST_SKIP() << "7z missing";
    // AES192 gives strength 2, and level 0 stores the data. The size cases below need both: a
    // stored member must be exactly its plain size plus the AES overhead.
    ASSERT_TRUE(RunIn(FDir.Path(), "7z a -tzip -mx=0 -mem=AES192 -pSecret1 aes.zip d/a.txt >/dev/null"));
    const Bytes good = ReadAll(FDir / "aes.zip");
    TMemoryStream probe(good);
    std::vector<TZipEntry> entries;
    int64_t dirOffset = 0;
    ReadZipDirectory(probe, "aes.zip", entries, dirOffset);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].Header.ErrCode, 0u);
    // The central AES block: id 0x9901, size 7, version, "AE", strength, method.
    const Bytes id = {0x01, 0x99, 0x07, 0x00};
    // The local header carries an AES block with the same four bytes, so the search starts at the
    // directory to find the central one.
    auto at = std::search(good.begin() + dirOffset, good.end(), id.begin(), id.end());
    ASSERT_NE(at, good.end());
    // Skips id and size, so block is where the version starts; vendor, strength and real method
    // follow at 2, 4 and 5.
    const size_t block = static_cast<size_t>(at - good.begin()) + 4;
    const size_t central = static_cast<size_t>(dirOffset);

    struct TCase {
        const char* What;
        size_t At;
        uint8_t Value;
        TResultCode Code;
    };
    // From the start of the central entry, the version needed is at 6 and the flags at 8. The
    // original size is 3000 + 12 salt + 2 check + 10 authentication bytes = 3024. Strength 3 has a
    // salt of 16 and would need 3028, strength 1 has 8 and would need 3020; both are valid
    // strengths, so the result is a corrupt file and not an unsupported format.
    const TCase cases[] = {
        {"AE-3", block, 3, rcUnsupportedFormat},
        {"vendor", block + 2, 'X', rcUnsupportedFormat},
        {"strength 4", block + 4, 4, rcUnsupportedFormat},
        {"strength 0", block + 4, 0, rcUnsupportedFormat},
        {"real method 12", block + 5, 12, rcUnsupportedFormat},
        {"no encryption flag", central + 8, 0x00, rcUnsupportedFormat},
        {"strength 3: sizes no longer add up", block + 4, 3, rcCorruptFile},
        {"strength 1: sizes no longer add up", block + 4, 1, rcCorruptFile},
        {"version needed 63", central + 6, 63, rcUnsupportedFormat},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes bad = good;
        bad[c.At] = c.Value;
        TMemoryStream s(bad);
        // A bad AES block does not raise: the entry stays listed and carries its own error code.
        // The list still holds the entry of the previous read, so a size of 1 also shows that it
        // is replaced and not extended.
        ReadZipDirectory(s, "aes.zip", entries, dirOffset);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Header.ErrCode, c.Code);
        TZipFileInfo info;
        // The local header was not touched, so the refusal has to come from the state of the
        // central entry.
        EXPECT_FALSE(ReadMemberHeader(s, entries[0].Header, info));
    }
}

TEST_F(ZipDirectory, BareLocalHeaderReader) {
    ASSERT_TRUE(Python(R"(
z = zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_STORED)
z.writestr('member.txt', b'0123456789')
z.close()
)"));
    const Bytes good = ReadAll(FDir / "a.zip");
    {
        TMemoryStream s(good);
        TZipFileInfo info;
        ASSERT_TRUE(ReadLocalHeader(s, info));
        EXPECT_EQ(info.Filename, "member.txt");
        EXPECT_EQ(info.Method, ZipMethodStored);
        EXPECT_EQ(info.CSize, 10);
        EXPECT_EQ(info.USize, 10);
        // 30 fixed bytes and the 10 of "member.txt". The stream must stop there too, so that the
        // data can be read next.
        EXPECT_EQ(info.DataOffset, 30 + 10);
        EXPECT_EQ(s.Position(), 40);
    }
    // Cut inside the fixed part and inside the name; a wrong signature.
    for (size_t cut : {size_t{0}, size_t{29}, size_t{35}}) {
        // The fixed part is 30 bytes long and the name fills 30 to 39: a cut at 0 leaves nothing,
        // 29 lacks one byte of the fixed part, and 35 ends in the middle of the name.
        TMemoryStream s(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        TZipFileInfo info;
        EXPECT_FALSE(ReadLocalHeader(s, info)) << cut;
    }
    Bytes bad = good;
    // Changes the third signature byte and leaves "PK" in place, so a check of the first two
    // letters would not be enough.
    bad[2] = 1;
    TMemoryStream s(bad);
    TZipFileInfo info;
    EXPECT_FALSE(ReadLocalHeader(s, info));
}

}  // namespace
