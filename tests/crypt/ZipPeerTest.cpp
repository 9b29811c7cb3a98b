// Records against a real peer: members of AES zips made by 7z decrypt with the engine, and records
// written by the engine, wrapped as stored zip members, pass 7z's test and extract to the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypt/AesLib.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::Quote;

namespace {

struct TPeerCase {
    size_t PasswordLength;
    const char* Method;  // 7z's -mem value
    int Mode;
};

const TPeerCase kCases[] = {{10, "AES128", 1}, {40, "AES192", 2}, {50, "AES256", 3}};
const size_t kSizes[] = {0, 1, 1000, 1300 * 1000 + 7};

std::string MakePassword(size_t length) {
    std::string pw;
    for (size_t i = 0; i < length; ++i) pw += "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"[(i * 7 + 3) % 57];
    return pw;
}

uint32_t Le(const std::vector<uint8_t>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + static_cast<size_t>(i)];
    return v;
}

void PutLe(std::vector<uint8_t>& d, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The data of the first member: just enough of the local header to find it.
std::vector<uint8_t> FirstMemberData(const std::vector<uint8_t>& zip) {
    EXPECT_GE(zip.size(), 30u);
    if (zip.size() < 30 || Le(zip, 0, 4) != 0x04034b50) return {};
    EXPECT_EQ(Le(zip, 6, 2) & 1u, 1u) << "member not encrypted";
    EXPECT_EQ(Le(zip, 6, 2) & 8u, 0u) << "sizes in a data descriptor";
    EXPECT_EQ(Le(zip, 8, 2), 99u) << "not an AES member";
    const size_t size = Le(zip, 18, 4);
    const size_t start = 30 + Le(zip, 26, 2) + Le(zip, 28, 2);
    EXPECT_LE(start + size, zip.size());
    if (start + size > zip.size()) return {};
    return std::vector<uint8_t>(zip.begin() + static_cast<long>(start), zip.begin() + static_cast<long>(start + size));
}

// One stored member holding `record`, marked as AE-2 with the key strength of `mode`.
std::vector<uint8_t> WrapAsZip(const std::string& name, const std::vector<uint8_t>& record, size_t plainSize, int mode) {
    std::vector<uint8_t> extra;
    PutLe(extra, 0x9901, 2);
    PutLe(extra, 7, 2);
    PutLe(extra, 2, 2);  // AE-2: no CRC
    extra.push_back('A');
    extra.push_back('E');
    extra.push_back(static_cast<uint8_t>(mode));
    PutLe(extra, 0, 2);  // stored
    auto common = [&](std::vector<uint8_t>& d) {
        PutLe(d, 51, 2);          // version needed
        PutLe(d, 1, 2);           // encrypted
        PutLe(d, 99, 2);          // AES
        PutLe(d, 0, 2);           // time
        PutLe(d, 0x5921, 2);      // date 2024-09-01
        PutLe(d, 0, 4);           // CRC
        PutLe(d, static_cast<uint32_t>(record.size()), 4);
        PutLe(d, static_cast<uint32_t>(plainSize), 4);
        PutLe(d, static_cast<uint32_t>(name.size()), 2);
        PutLe(d, static_cast<uint32_t>(extra.size()), 2);
    };
    std::vector<uint8_t> zip;
    PutLe(zip, 0x04034b50, 4);
    common(zip);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), extra.begin(), extra.end());
    zip.insert(zip.end(), record.begin(), record.end());
    const uint32_t cdStart = static_cast<uint32_t>(zip.size());
    PutLe(zip, 0x02014b50, 4);
    PutLe(zip, 51, 2);  // made by
    common(zip);
    PutLe(zip, 0, 2);  // comment
    PutLe(zip, 0, 2);  // disk
    PutLe(zip, 0, 2);  // internal attributes
    PutLe(zip, 0, 4);  // external attributes
    PutLe(zip, 0, 4);  // local header offset
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), extra.begin(), extra.end());
    const uint32_t cdSize = static_cast<uint32_t>(zip.size()) - cdStart;
    PutLe(zip, 0x06054b50, 4);
    PutLe(zip, 0, 4);
    PutLe(zip, 1, 2);
    PutLe(zip, 1, 2);
    PutLe(zip, cdSize, 4);
    PutLe(zip, cdStart, 4);
    PutLe(zip, 0, 2);
    return zip;
}

class ZipPeerTest : public ::testing::Test {
protected:
    qvtest::TempDir FDir;
};

// The first member of a zip that 7z made of `plain` under `pw` with the method of `c`: made now where 7z
// is at hand, else (the Windows tests) read with its plain bytes from the files made for them on Linux.
bool PeerRecord(const qvtest::TempDir& dir, const TPeerCase& c, const std::string& pw, size_t size,
                std::vector<uint8_t>& plain, std::vector<uint8_t>& record) {
    const std::string fixture = qvtest::PeerFixtureDir() + "/7z-aes/" + c.Method + "-" + std::to_string(size);
    if (!qvtest::HaveTool("7z") && !qvtest::PeerFixtureDir().empty()) {
        plain = qvtest::ReadAll(fixture + ".bin");
        record = FirstMemberData(qvtest::ReadAll(fixture + ".zip"));
        return true;
    }
    EXPECT_TRUE(qvtest::HaveTool("7z")) << "7z is missing: install p7zip-full (scripts/setup.sh)";
    if (!qvtest::HaveTool("7z")) return false;
    plain = qvtest::MakeData(size, static_cast<uint32_t>(size + c.PasswordLength));
    const std::string file = dir / "data.bin", zip = dir / "peer.zip";
    qvtest::WriteAll(file, plain);
    std::string out;
    EXPECT_EQ(0, qvtest::Run("rm -f " + Quote(zip) + " && cd " + Quote(dir.Path()) + " && 7z a -tzip -mem=" + c.Method +
                                 " -mm=Copy -p" + Quote(pw) + " peer.zip data.bin",
                             &out))
        << out;
    record = FirstMemberData(qvtest::ReadAll(zip));
    return true;
}

}  // namespace

TEST_F(ZipPeerTest, MembersOf7zArchivesDecrypt) {
    for (const TPeerCase& c : kCases) {
        const std::string pw = MakePassword(c.PasswordLength);
        for (size_t size : kSizes) {
            std::vector<uint8_t> plain, record;
            ASSERT_TRUE(PeerRecord(FDir, c, pw, size, plain, record));
            ASSERT_EQ(plain.size(), size);
            ASSERT_EQ(record.size(), size + static_cast<size_t>(4 * c.Mode + 16)) << c.Method << " " << size;

            TEncryption engine(pw, 0, 512 * 1024);
            ASSERT_EQ(engine.KeyMode(), c.Mode);
            TSpanStream src(record.data(), record.size());
            TMemoryStream dst;
            EXPECT_TRUE(engine.DecryptStream(src, &dst, static_cast<int64_t>(record.size()), false)) << c.Method << " " << size;
            EXPECT_TRUE(dst.Data() == plain) << c.Method << " " << size;

            TEncryption wrong(pw + "x", c.Mode, 4096);
            TSpanStream again(record.data(), record.size());
            EXPECT_FALSE(wrong.DecryptStream(again, nullptr, static_cast<int64_t>(record.size()), false));
        }
    }
}

TEST_F(ZipPeerTest, EngineRecordsPass7zTestAndExtract) {
    // 7z judges what the engine writes now: no file made beforehand can stand in for it.
    if (!qvtest::HaveTool("7z") && !qvtest::PeerFixtureDir().empty()) GTEST_SKIP() << "7z is not at hand under wine";
    ASSERT_TRUE(qvtest::HaveTool("7z")) << "7z is missing: install p7zip-full (scripts/setup.sh)";
    for (const TPeerCase& c : kCases) {
        const std::string pw = MakePassword(c.PasswordLength);
        TEncryption engine(pw, 0, 512 * 1024);
        ASSERT_EQ(engine.KeyMode(), c.Mode);
        for (size_t size : kSizes) {
            const std::vector<uint8_t> plain = qvtest::MakeData(size, static_cast<uint32_t>(size * 3 + 1));
            TSpanStream src(plain.data(), plain.size());
            TMemoryStream record;
            ASSERT_TRUE(engine.EncryptStream(src, record, false));
            const std::string zip = FDir / "ours.zip", outDir = FDir / "out";
            qvtest::WriteAll(zip, WrapAsZip("member.bin", record.Data(), size, c.Mode));
            std::string out;
            EXPECT_EQ(0, qvtest::Run("7z t -p" + Quote(pw) + " " + Quote(zip), &out)) << c.Method << " " << size << "\n" << out;
            ASSERT_EQ(0, qvtest::Run("rm -rf " + Quote(outDir) + " && 7z x -y -p" + Quote(pw) + " -o" + Quote(outDir) + " " + Quote(zip), &out))
                << out;
            EXPECT_TRUE(qvtest::ReadAll(outDir + "/member.bin") == plain) << c.Method << " " << size;
            // 7z refuses it under another password.
            EXPECT_NE(0, qvtest::Run("7z t -p" + Quote(pw + "x") + " " + Quote(zip)));
        }
    }
}
