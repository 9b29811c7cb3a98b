// Zip member extraction against archives that real tools make at test time: 7z (AES of all three
// strengths, stored and deflated members), bsdtar (AES with data descriptors), Python's zipfile
// (zip64, code-page and UTF-8 names, unsafe names) and Info-ZIP zip (forced zip64).
#include <algorithm>
#include <atomic>

#include "WorkerTestUtil.h"
#include "core/FileTimes.h"
#include "core/ResultCodes.h"
#include "transfer/ZipRead.h"

using namespace qv;
using namespace qvtest;

namespace {

// Each test has an outside tool build an archive from the files in Tmp/in, reads it back with
// TZipRead and compares bytes, times or result codes. Archives and scripts go in Tmp itself, one
// level above the inputs, so they don't mix with the files being packed.
class ZipExtractTest : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        std::filesystem::create_directories(Tmp / "in");
        // Incompressible (7z stores it even when asked to deflate), compressible, tiny, empty.
        WriteAll(Tmp / "in/random.bin", MakeData(700000, 1, false));
        WriteAll(Tmp / "in/text.txt", MakeData(1500000, 2, true));
        WriteText(Tmp / "in/small.txt", "hi\n");
        // An empty member has no data to decode, yet extraction must still create a file for it.
        WriteAll(Tmp / "in/empty.txt", {});
    }
    std::string In(const std::string& name) const { return Tmp / ("in/" + name); }
    // Runs a peer's shell command inside the input folder (what it makes above it is seen too).
    void Sh(const std::string& cmd) { ASSERT_TRUE(PeerRunOk(Tmp.Path(), "cd in && " + cmd)); }
    // The script runs with the input folder as its working directory, so '../x.zip' lands in Tmp.
    // The scripts use single quotes because a closing parenthesis followed by a double quote would
    // end the C++ raw string. Tests that call this have no HavePeer guard, so python3 must be
    // installed. The ASSERT in Sh only leaves Sh; after a failed script the test goes on and fails
    // at its next step.
    void Py(const std::string& script) {
        WriteText(Tmp / "make.py", script);
        Sh("python3 " + Quote(Tmp / "make.py"));
    }
    // Extracts every file entry to out/<index> and compares it with in/<base name>.
    void ExtractAllAndCompare(TZipRead& zip, const std::string& relDir = {}) {
        // A folder of its own lets a test that extracts several archives keep the results apart,
        // since the output names m0, m1 and so on repeat for each archive.
        if (!relDir.empty()) {
            ASSERT_EQ(Target->MakeDirs(relDir), 0);
        }
        // The index is the position in the directory, which ExtractEntry takes too; skipped
        // folders leave gaps in the output numbers.
        for (size_t i = 0; i < zip.Directory().size(); ++i) {
            const auto& e = zip.Directory()[i];
            if (e.Header.IsDir) continue;
            SCOPED_TRACE(e.Name);
            const std::string out = "m" + std::to_string(i);
            EXPECT_NO_THROW(zip.ExtractEntry(i, To(out, relDir)));
            // For a name without a separator find_last_of gives npos, and npos + 1 wraps to 0, so
            // the whole name is kept.
            const std::string base = e.Name.substr(e.Name.find_last_of("/\\") + 1);
            const std::string path = relDir.empty() ? Out(out) : Out(relDir + "/" + out);
            EXPECT_EQ(ReadAll(path), ReadAll(In(base)));
            // The expected time comes from the entry's DOS stamp rather than from the source file,
            // because DOS time counts in steps of two seconds and would not match an odd second.
            EXPECT_EQ(MTimeOf(path), static_cast<int64_t>(DosTimeToUnix(e.Header.TimeStamp)));
        }
    }
    // Returns 0 when nothing is thrown. Only EZipError is turned into a code; another exception
    // type passes through and fails the test.
    static TResultCode CodeOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const EZipError& e) {
            return e.ZipError();
        }
        return 0;
    }
};

TEST_F(ZipExtractTest, SevenZipAesAllStrengthsStoredAndDeflated) {
    if (!HavePeer("7z")) GTEST_SKIP();
    for (const char* strength : {"AES128", "AES192", "AES256"}) {
        // Both levels are needed: with -mx0 the decrypted bytes are the file itself, with -mx5
        // text.txt must also be inflated after decryption. Three strengths by two levels give six
        // archives, each with its own name and output folder.
        for (const char* level : {"-mx0", "-mx5"}) {
            SCOPED_TRACE(std::string(strength) + level);
            const std::string zipName = Tmp / (std::string(strength) + level + ".zip");
            Sh("7z a -tzip -psecret -mem=" + std::string(strength) + " -mm=Deflate " + level + " " +
               Quote(zipName) + " random.bin text.txt small.txt empty.txt >/dev/null");
            // Opened without a password on purpose: the directory can be read without one, and
            // InitEncryption supplies it before the first member is extracted.
            TZipRead zip(zipName, "", 0, 0);
            zip.ReadDirectory();
            ASSERT_EQ(zip.Directory().size(), 4u);
            // The password's length would choose AES-128; each member's own strength decides.
            zip.InitEncryption("secret", 0);
            ExtractAllAndCompare(zip, std::string(strength) + level);
        }
    }
}

TEST_F(ZipExtractTest, WrongPasswordAndDamagedDataLeaveTheExistingFile) {
    if (!HavePeer("7z")) GTEST_SKIP();
    const std::string zipName = Tmp / "a.zip";
    Sh("7z a -tzip -psecret -mem=AES256 -mm=Deflate " + Quote(zipName) + " text.txt random.bin >/dev/null");
    // Every failing extraction below aims at this same name, so one check at the end shows that
    // none of them replaced the file.
    WriteText(Out("t"), "existing");
    {
        TZipRead zip(zipName, "wrong", 0, 0);
        zip.ReadDirectory();
        // A wrong password, a missing password and damaged ciphertext all give the same code, so a
        // caller can't tell them apart by it.
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(CodeOf([&] { zip.ExtractEntry(i, To("t")); }), 0x410Bu);
    }
    {
        TZipRead zip(zipName, "", 0, 0);
        zip.ReadDirectory();
        EXPECT_EQ(CodeOf([&] { zip.ExtractEntry(0, To("t")); }), 0x410Bu) << "no password";
    }
    // One flipped ciphertext byte in the middle of each member.
    auto bytes = ReadAll(zipName);
    {
        // The undamaged archive is read only to learn where the members lie. Adding 100 passes the
        // local header, and half of CSize then lands well inside the encrypted data, so the
        // headers and the directory stay readable.
        TZipRead zip(zipName, "", 0, 0);
        zip.ReadDirectory();
        for (const auto& e : zip.Directory()) bytes.at(e.Header.Offset + 100 + e.Header.CSize / 2) ^= 0x20;
    }
    WriteAll(Tmp / "flipped.zip", bytes);
    {
        TZipRead zip(Tmp / "flipped.zip", "secret", 0, 0);
        zip.ReadDirectory();
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(CodeOf([&] { zip.ExtractEntry(i, To("t")); }), 0x410Bu);
    }
    EXPECT_EQ(ReadText(Out("t")), "existing");
    // The listing must hold nothing but the old file, so a failed member may not leave a partial
    // or temporary file either.
    EXPECT_EQ(Listing(), std::set<std::string>{"t"});
}

// Stored AES members are written while a second thread computes the code: a flipped byte early,
// in the middle or at the end of the data still fails the member and keeps the existing file.
TEST_F(ZipExtractTest, DamagedStoredAesMembersFailTheCode) {
    if (!HavePeer("7z")) GTEST_SKIP();
    const std::string zipName = Tmp / "stored.zip";
    Sh("7z a -tzip -psecret -mem=AES256 -mx0 " + Quote(zipName) + " text.txt random.bin >/dev/null");
    const auto bytes = ReadAll(zipName);
    std::vector<TZipEntry> entries;
    {
        TZipRead zip(zipName, "", 0, 0);
        zip.ReadDirectory();
        // A copy, because the offsets are needed in every round below, after this reader has gone
        // out of scope.
        entries = zip.Directory();
    }
    WriteText(Out("t"), "existing");
    // At 1.0 the flipped byte is at Offset + CSize - 30. The CSize bytes begin only after the
    // local header, which is at least 30 bytes long, so the flip still falls at least 50 bytes
    // before the code and hits data, not the code itself.
    for (const double where : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(where);
        // Each round starts from the intact bytes, so a member has exactly one damaged byte and
        // the result speaks for that position alone.
        auto damaged = bytes;
        // Past the local header, salt and check value (at most 100 bytes), before the 10-byte code.
        for (const auto& e : entries)
            damaged.at(e.Header.Offset + 100 + static_cast<size_t>((e.Header.CSize - 130) * where)) ^= 0x20;
        WriteAll(Tmp / "flipped.zip", damaged);
        TZipRead zip(Tmp / "flipped.zip", "secret", 0, 0);
        zip.ReadDirectory();
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(CodeOf([&] { zip.ExtractEntry(i, To("t")); }), 0x410Bu) << i;
    }
    EXPECT_EQ(ReadText(Out("t")), "existing");
    EXPECT_EQ(Listing(), std::set<std::string>{"t"});
}

TEST_F(ZipExtractTest, BsdtarAesWithDataDescriptors) {
    if (!HavePeer("bsdtar")) GTEST_SKIP();
    for (const char* enc : {"aes128", "aes256"}) {
        SCOPED_TRACE(enc);
        const std::string zipName = Tmp / (std::string(enc) + ".zip");
        Sh(std::string("bsdtar --format zip --options zip:encryption=") + enc + " --passphrase secret -cf " +
           Quote(zipName) + " random.bin text.txt small.txt");
        TZipRead zip(zipName, "secret", 0, 0);
        zip.ReadDirectory();
        ASSERT_EQ(zip.Directory().size(), 3u);
        // Bit 3 says that the CRC and sizes follow the data in a descriptor. Checking it proves
        // that bsdtar really made the kind of member this test is about.
        EXPECT_TRUE(zip.Directory()[0].Header.GpFlag & 0x08);
        ExtractAllAndCompare(zip);
        // These members keep their CRC beside the authentication code, and it is checked: with the
        // CRC in text.txt's central record changed (the code does not cover it), the member fails.
        auto bytes = ReadAll(zipName);
        const std::string name = "text.txt";
        size_t changed = 0;
        // Looks for the central record by its signature, PK followed by 1 and 2, with the name 46
        // bytes further on, after the fixed part. The loop bound keeps both reads inside the
        // buffer.
        for (size_t p = 0; p + 46 + name.size() <= bytes.size(); ++p)
            if (bytes[p] == 'P' && bytes[p + 1] == 'K' && bytes[p + 2] == 1 && bytes[p + 3] == 2 &&
                std::equal(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p + 46))) {
                // The CRC field starts 16 bytes into the central record; flipping one bit of it
                // makes a mismatch certain.
                bytes[p + 16] ^= 1;
                ++changed;
            }
        // Exactly one match shows that the record was found and that no chance match in the data
        // was altered.
        ASSERT_EQ(changed, 1u);
        WriteAll(Tmp / "crc.zip", bytes);
        TZipRead damaged(Tmp / "crc.zip", "secret", 0, 0);
        damaged.ReadDirectory();
        ASSERT_EQ(damaged.Directory()[1].Name, name);
        // The ciphertext is untouched, so the authentication code still matches and the failure is
        // the CRC's 0x4104, not the 0x410B of a bad password or damaged data.
        EXPECT_EQ(CodeOf([&] { damaged.ExtractEntry(1, To(std::string("crc-") + enc)); }), 0x4104u);
        EXPECT_FALSE(Exists(Out(std::string("crc-") + enc)));
    }
}

TEST_F(ZipExtractTest, PythonZip64CodePageAndUtf8Names) {
    // The name is first written as plain ASCII so that zipfile doesn't set the UTF-8 flag, then X
    // is replaced by byte 0x81, which is u-umlaut in code page 437. One byte replaces one byte, in
    // both the local header and the central record, so the offsets stay valid.
    Py(R"(
import zipfile
with zipfile.ZipFile('../py.zip', 'w') as z:
    for name, method in (('random.bin', zipfile.ZIP_STORED), ('text.txt', zipfile.ZIP_DEFLATED)):
        with open(name, 'rb') as f, z.open(zipfile.ZipInfo(name, (2021, 5, 6, 7, 8, 10)), 'w', force_zip64=True) as w:
            pass
    z.writestr(zipfile.ZipInfo('X_cp437.txt', (2020, 1, 2, 3, 4, 6)), b'code page name', zipfile.ZIP_DEFLATED)
    z.writestr('dir/s\u00fc\u00df.txt', b'utf-8 name', zipfile.ZIP_DEFLATED)
    z.writestr('sub/', b'')
data = open('../py.zip', 'rb').read()
open('../py.zip', 'wb').write(data.replace(b'X_cp437', b'\x81_cp437'))
)");
    // The placeholder members above are written empty; write the real ones with zip64 forced.
    Py(R"(
import zipfile
with zipfile.ZipFile('../py64.zip', 'w') as z:
    for name, method in (('random.bin', zipfile.ZIP_STORED), ('text.txt', zipfile.ZIP_DEFLATED)):
        info = zipfile.ZipInfo(name, (2021, 5, 6, 7, 8, 10))
        info.compress_type = method
        with open(name, 'rb') as f, z.open(info, 'w', force_zip64=True) as w:
            w.write(f.read())
)");
    {
        // With force_zip64 even these small files get zip64 fields, so the large-file path is
        // tested without a huge archive.
        TZipRead zip(Tmp / "py64.zip", "", 0, 0);
        zip.ReadDirectory();
        ASSERT_EQ(zip.Directory().size(), 2u);
        ExtractAllAndCompare(zip);
    }
    TZipRead zip(Tmp / "py.zip", "", 0, 0);
    zip.ReadDirectory();
    ASSERT_EQ(zip.Directory().size(), 5u);
    EXPECT_EQ(zip.Directory()[2].Name, "\u00fc_cp437.txt");
    zip.ExtractEntry(2, To("cp"));
    EXPECT_EQ(ReadText(Out("cp")), "code page name");
    EXPECT_EQ(zip.Directory()[3].Name, NativeName("dir/s\u00fc\u00df.txt"));
    zip.ExtractEntry(3, To("utf"));
    EXPECT_EQ(ReadText(Out("utf")), "utf-8 name");
    ASSERT_TRUE(zip.Directory()[4].Header.IsDir);
    // The folder is made at the path passed in, not at the entry's own name, and the missing
    // parent "restored" is created with it.
    zip.CreateFolderEntry(4, *Target, "restored/sub");
    EXPECT_TRUE(std::filesystem::is_directory(Out("restored/sub")));
    // The entry's name "sub/" is harmless, so this refusal comes from the path argument: it is
    // checked as well, with the same code as an unsafe entry name.
    EXPECT_EQ(CodeOf([&] { zip.CreateFolderEntry(4, *Target, "../sub"); }), 0x4123u);
}

TEST_F(ZipExtractTest, InfoZipForcedZip64) {
    if (!HavePeer("zip")) GTEST_SKIP();
    Sh("zip -q -fz " + Quote(Tmp / "iz.zip") + " random.bin text.txt small.txt empty.txt");
    TZipRead zip(Tmp / "iz.zip", "", 0, 0);
    zip.ReadDirectory();
    ASSERT_EQ(zip.Directory().size(), 4u);
    ExtractAllAndCompare(zip);
}

TEST_F(ZipExtractTest, ChangedStoredDataFailsTheCrcCheck) {
    Py(R"(
import zipfile
with zipfile.ZipFile('../st.zip', 'w') as z:
    z.write('text.txt', compress_type=zipfile.ZIP_STORED)
)");
    auto bytes = ReadAll(Tmp / "st.zip");
    // The 30-byte fixed header and the 8-byte name put the data at offset 38, so this changes data
    // byte 1000. As the member is stored, nothing fails to decode and only the CRC can reveal the
    // change.
    bytes.at(30 + 8 + 1000) ^= 1;  // local header, "text.txt", data
    WriteAll(Tmp / "st.zip", bytes);
    TZipRead zip(Tmp / "st.zip", "", 0, 0);
    zip.ReadDirectory();
    EXPECT_EQ(CodeOf([&] { zip.ExtractEntry(0, To("t")); }), 0x4104u);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(ZipExtractTest, UnsafeNameIsRefusedBeforeAnythingIsWritten) {
    Py(R"(
import zipfile
with zipfile.ZipFile('../evil.zip', 'w') as z:
    z.writestr('../evil.txt', b'outside')
    z.writestr('/abs.txt', b'outside')
)");
    TZipRead zip(Tmp / "evil.zip", "", 0, 0);
    zip.ReadDirectory();
    ASSERT_EQ(zip.Directory().size(), 2u);
    // The target name "x" is harmless, yet extraction is refused: the entry's own name is checked
    // even when the caller chooses where the file goes.
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(CodeOf([&] { zip.ExtractEntry(i, To("x")); }), 0x4123u);
    EXPECT_TRUE(Listing().empty());
    EXPECT_FALSE(Exists(Tmp / "evil.txt"));
}

TEST_F(ZipExtractTest, ProgressReachesTheCallerInOrderAndCancelLeavesNothing) {
    Py(R"(
import zipfile
with zipfile.ZipFile('../big.zip', 'w') as z:
    z.write('text.txt', compress_type=zipfile.ZIP_DEFLATED)
    z.write('random.bin', compress_type=zipfile.ZIP_STORED)
)");
    TZipRead zip(Tmp / "big.zip", "", 0, 0x10000);
    zip.ReadDirectory();
    std::vector<TReport> reports;
    int pumps = 0;
    // The vector has no lock; that works because the handler runs on the thread that called
    // ExtractEntry, which the loop below checks.
    zip.SetOnProgress([&](TFileAction a, int64_t c, bool) { reports.push_back({a, c, std::this_thread::get_id()}); });
    zip.ExtractEntry(0, To("text.txt"), [&] { ++pumps; });
    EXPECT_EQ(ReadAll(Out("text.txt")), ReadAll(In("text.txt")));
    ASSERT_GT(reports.size(), 3u);
    EXPECT_EQ(reports[0].Action, acUnCompress);
    // The first report carries the compressed size as a negative number. The later ones count
    // upwards and end at 1500000, the unpacked size of text.txt.
    EXPECT_EQ(reports[0].Count, -zip.Directory()[0].Header.CSize);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].Thread, std::this_thread::get_id());
        EXPECT_GE(reports[i].Count, reports[i - 1].Count);
    }
    EXPECT_EQ(reports.back().Count, 1500000);
    EXPECT_GT(pumps, 0);

    // Stop pressed while the second member is extracted (the handler runs inside the wait).
    WriteText(Out("random.bin"), "existing");
    reports.clear();
    zip.SetOnProgress([&](TFileAction, int64_t c, bool) {
        // The opening report is negative, so waiting for a positive count cancels only after data
        // has begun to flow.
        if (c > 0) zip.Cancel();
    });
    EXPECT_EQ(CodeOf([&] { zip.ExtractEntry(1, To("random.bin")); }), 0x4180u);
    // A cancel ends in an exception like a failure does, but it must not set the error flag.
    EXPECT_FALSE(zip.ErrorFlag());
    EXPECT_EQ(ReadText(Out("random.bin")), "existing");
    EXPECT_EQ(Listing(), (std::set<std::string>{"random.bin", "text.txt"}));
}

TEST_F(ZipExtractTest, ReaderErrors) {
    // A missing file already fails in the constructor, while a file that is not an archive opens
    // normally and fails only in ReadDirectory.
    EXPECT_EQ(CodeOf([&] { TZipRead zip(Tmp / "missing.zip", "", 0, 0); }), 0x4102u);
    WriteAll(Tmp / "not.zip", MakeData(5000, 3));
    TZipRead zip(Tmp / "not.zip", "", 0, 0);
    EXPECT_EQ(CodeOf([&] { zip.ReadDirectory(); }), 0x4120u);
    Py(R"(
import zipfile
with zipfile.ZipFile('../one.zip', 'w') as z:
    z.writestr('a.txt', b'abc')
)");
    TZipRead one(Tmp / "one.zip", "", 0, 0);
    one.ReadDirectory();
    // The first argument is a member's offset in the archive, not its index. The only member
    // starts at offset 0, so 1 matches nothing and the 0 in the next call finds it.
    EXPECT_EQ(CodeOf([&] { one.ExtractToFile(1, 0, 0, To("a")); }), 0x4104u) << "no entry at that offset";
    EXPECT_NO_THROW(one.ExtractToFile(0, one.Directory()[0].Header.TimeStamp, 0, To("a")));
    EXPECT_EQ(ReadText(Out("a")), "abc");
}

}  // namespace
