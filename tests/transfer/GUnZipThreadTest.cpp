// The ".gz"/".gze" worker against files of GNU gzip and of the backup writer.
#include <zlib.h>

#include "WorkerBackupWriter.h"
#include "WorkerTestUtil.h"
#include "core/ResultCodes.h"
#include "crypt/AesLib.h"
#include "transfer/GUnZipThread.h"

using namespace qv;
using namespace qvtest;

namespace {

// Shared by writer engines and workers; the data sizes below are given in it to get whole blocks
// plus a small tail.
constexpr uint32_t kBlock = 64 * 1024;

class GUnZipThreadTest : public WorkerFixture {
protected:
    // Runs one worker to its end and gives its result code. A null engine means that no password
    // is at hand, whether or not the file is encrypted.
    TResultCode Restore(const std::string& source, const std::string& name, TEncryption* engine) {
        TGUnZipThread w(source, To(name), engine, kBlock);
        w.Start();
        return w.WaitFor();
    }
    // The backup gets exactly `name`, and its input the same name with ".plain" added. Without
    // `sizeField` the header has no size subfield, as in files of GNU gzip.
    std::string MakeGz(const std::string& name, const std::vector<uint8_t>& data, TEncryption* engine,
                       bool sizeField = true) {
        WriteAll(Src(name + ".plain"), data);
        TGzWriteOptions o;
        o.Engine = engine;
        o.SizeField = sizeField;
        // The name is stored in the header and so adds its length plus a zero byte to it, which
        // matters where a test computes offsets into the file.
        o.Name = name;
        EXPECT_TRUE(WriteGzBackup(Src(name + ".plain"), Src(name), o));
        return Src(name);
    }
};

uint32_t Crc(const std::vector<uint8_t>& d) { return crc32(0, d.data(), static_cast<uInt>(d.size())); }

TEST_F(GUnZipThreadTest, GnuGzipFileWithoutSizeField) {
    if (!HavePeer("gzip")) GTEST_SKIP();
    const auto data = MakeData(5 * kBlock + 99, 1);
    WriteAll(Src("doc.txt"), data);
    ASSERT_EQ(PeerRun(Tmp.Path(), "gzip -k doc.txt"), 0);
    // Set after gzip has run, so it differs from the time gzip stored in the header and shows
    // which of the two is used.
    SetMTime(Src("doc.txt.gz"), 1400000000);
    TGUnZipThread w(Src("doc.txt.gz"), To("doc.txt"), nullptr, kBlock);
    std::vector<TReport> reports;
    EXPECT_EQ(RunRecorded(w, reports), 0u);
    EXPECT_EQ(w.ErrorType(), opGunzip);
    EXPECT_EQ(w.Crc(), Crc(data));
    EXPECT_EQ(ReadAll(Out("doc.txt")), data);
    EXPECT_EQ(MTimeOf(Out("doc.txt")), 1400000000) << "the backup file's time, not MTIME";
    // One report announces the total as a negative number, then come five whole blocks and the
    // tail of 99 bytes: 1 + 5 + 1 = 7.
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(reports[0].Action, acUnCompress);
    EXPECT_EQ(reports[0].Count, -static_cast<int64_t>(data.size()));
    EXPECT_EQ(reports.back().Count, static_cast<int64_t>(data.size()));
}

TEST_F(GUnZipThreadTest, RecordedBodyLengthIsNotTheBody) {
    // A size subfield whose body length disagrees with the body between header and trailer.
    const auto data = MakeData(3 * kBlock + 5, 8);
    // The recorded body length starts at offset 16: 10 bytes of fixed header, 2 of XLEN, and 4 for
    // the id and length of the subfield.
    auto gz = ReadAll(MakeGz("rec.gz", data, nullptr));
    // One length runs past the real body and one stops short of it. Both files must restore fully,
    // since the body is bounded by the header and the trailer.
    for (const int64_t delta : {int64_t{1000}, int64_t{-7}}) {
        SCOPED_TRACE(delta);
        auto lying = gz;
        uint64_t csize = 0;
        for (int i = 0; i < 8; ++i) csize |= static_cast<uint64_t>(lying.at(16 + i)) << (8 * i);
        csize = static_cast<uint64_t>(static_cast<int64_t>(csize) + delta);
        for (int i = 0; i < 8; ++i) lying.at(16 + i) = static_cast<uint8_t>(csize >> (8 * i));
        WriteAll(Src("lying.gz"), lying);
        EXPECT_EQ(Restore(Src("lying.gz"), "rec" + std::to_string(delta), nullptr), 0u);
        EXPECT_EQ(ReadAll(Out("rec" + std::to_string(delta))), data);
    }
}

// GNU gzip writes no size subfield; ISIZE holds the size modulo 2^32. The deflate data: one
// compressed MiB of zeros (independent of what went before, after a full flush) over and over.
TEST_F(GUnZipThreadTest, MoreThanFourGiBWithoutSizeField) {
    constexpr uint64_t kMiB = 1 << 20;
    constexpr uint64_t kChunks = 4 * 1024 + 3;  // 4 GiB and 3 MiB
    std::vector<uint8_t> zeros(kMiB, 0), chunk(kMiB), tail(64);
    z_stream z{};
    // Negative window bits give raw deflate data without a zlib wrapper, which is what a gzip body
    // holds.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    // A full flush ends on a byte boundary and forgets the earlier data, so the chunk can be
    // repeated any number of times and still inflate.
    ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    chunk.resize(chunk.size() - z.avail_out);
    z.next_out = tail.data();
    z.avail_out = static_cast<uInt>(tail.size());
    // The tail closes the stream with a final block that adds no data. It must come once, after
    // the last chunk.
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    tail.resize(tail.size() - z.avail_out);
    deflateEnd(&z);
    // CRC of all the zeros, one MiB at a time: z_off_t has 32 bits on Windows, and crc32_combine never
    // ends on the negative length a longer piece would give there.
    const uLong crcOfMiB = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
    // Starts with the first MiB already counted, hence the loop from 1.
    uLong total = crcOfMiB;
    for (uint64_t i = 1; i < kChunks; ++i) total = crc32_combine(total, crcOfMiB, static_cast<z_off_t>(kMiB));
    {
        const uint8_t header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
        std::vector<uint8_t> body(header, header + 10);
        for (uint64_t i = 0; i < kChunks; ++i) body.insert(body.end(), chunk.begin(), chunk.end());
        body.insert(body.end(), tail.begin(), tail.end());
        const uint64_t size = kChunks * kMiB;
        // The size is cut to 32 bits here: 4099 MiB leaves 3 MiB, so ISIZE reads 3145728. The
        // worker must accept this for a file that is 4 GiB longer.
        for (const uint32_t v : {static_cast<uint32_t>(total), static_cast<uint32_t>(size)})
            for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(v >> (8 * i)));
        WriteAll(Src("big.bin.gz"), body);
    }
    EXPECT_EQ(Restore(Src("big.bin.gz"), "big.bin", nullptr), 0u);
    std::error_code ec;
    // Only the length is compared, which avoids reading back over 4 GiB. The content is covered by
    // the result, as a CRC that doesn't match the trailer gives 0x3109.
    EXPECT_EQ(static_cast<uint64_t>(std::filesystem::file_size(Out("big.bin"), ec)), kChunks * kMiB) << ec.message();
}

TEST_F(GUnZipThreadTest, WriterFilesPlainAndEncrypted) {
    // Small bodies are read directly, large ones ahead on a second thread and written behind.
    for (int mode : {0, 1, 2, 3})
      for (const bool large : {false, true}) {
        SCOPED_TRACE(std::to_string(mode) + (large ? " large" : " small"));
        const auto data = large ? MakeData(20 * kBlock + mode, 10 + mode, false) : MakeData(3 * kBlock + mode, 10 + mode);
        // Mode 0 of the loop stands for no encryption. The engine is still built, with mode 1, but
        // is passed to neither the writer nor the worker.
        TEncryption engine("pass word", mode == 0 ? 1 : mode, kBlock);
        const std::string name = "f" + std::to_string(mode) + (large ? "L" : "") + ".gze";
        const std::string gz = MakeGz(name, data, mode == 0 ? nullptr : &engine);
        TGUnZipThread w(gz, To(name + ".out"), mode == 0 ? nullptr : &engine, kBlock);
        std::vector<TReport> reports;
        EXPECT_EQ(RunRecorded(w, reports), 0u);
        EXPECT_EQ(ReadAll(Out(name + ".out")), data);
        ASSERT_FALSE(reports.empty());
        if (mode != 0) {
            EXPECT_EQ(reports[0].Action, acDecrypt);
            // For encrypted files the announced total is the length of the backup file, not the
            // unpacked size as for plain ones. The later counts may repeat but must not go back.
            EXPECT_EQ(reports[0].Count, -static_cast<int64_t>(ReadAll(gz).size()));
            for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].Count, reports[i - 1].Count);
        }
    }
}

TEST_F(GUnZipThreadTest, EmptyFile) {
    TEncryption engine("pw", 0, kBlock);
    // No data at all still makes a whole file with header and trailer. The restore must create an
    // empty target and not take the missing data for a failure.
    EXPECT_EQ(Restore(MakeGz("e.gz", {}, nullptr), "e", nullptr), 0u);
    EXPECT_EQ(Restore(MakeGz("e.gze", {}, &engine), "e2", &engine), 0u);
    EXPECT_TRUE(ReadAll(Out("e")).empty());
    EXPECT_TRUE(ReadAll(Out("e2")).empty());
}

TEST_F(GUnZipThreadTest, FailureCodesLeaveTheExistingFileAsItWas) {
    TEncryption engine("secret", 0, kBlock);
    TEncryption wrong("terces", 0, kBlock);
    const auto data = MakeData(4 * kBlock, 3);
    const auto plain = ReadAll(MakeGz("p.gz", data, nullptr));
    const auto enc = ReadAll(MakeGz("c.gze", data, &engine));
    const size_t header = 10 + 2 + 20 + 5;  // fixed part, XLEN, size subfield, "p.gz\0"
    auto isize = plain;
    // The trailer is 4 bytes of CRC and 4 of ISIZE, so the last byte belongs to ISIZE and the
    // sixth from the end to the CRC.
    isize.at(isize.size() - 1) ^= 1;
    auto crc = plain;
    crc.at(crc.size() - 6) ^= 1;
    auto smallUSize = plain;
    // The uncompressed size starts at offset 24, after the XLEN field ending at 12, 4 bytes of id
    // and length, and 8 of body length. With both changes it declares 294913 instead of 262144,
    // more than the body yields.
    smallUSize.at(12 + 12) ^= 0x01;  // low byte of the size subfield's uncompressed size
    smallUSize.at(12 + 13) ^= 0x80;
    // The flag 0x08 promises a name, but the data ends after "ab" with no closing zero.
    std::vector<uint8_t> unterminated = {0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3, 'a', 'b'};

    // The header is 37 bytes long, so the flipped byte at 537 is well inside the deflate data.
    WriteAll(Src("flipped-deflate.gz"), FlipByte(plain, header + 500));
    WriteAll(Src("isize.gz"), isize);
    WriteAll(Src("crc.gz"), crc);
    WriteAll(Src("usize.gz"), smallUSize);
    WriteAll(Src("not-gzip.gz"), MakeData(100, 4));
    WriteAll(Src("header.gz"), unterminated);
    WriteAll(Src("flipped-cipher.gze"), FlipByte(enc, enc.size() / 2));
    // The record runs to 8 bytes before the end, so a cut file reaches the decryption (the size
    // subfield's body length is only recorded).
    const auto bare = ReadAll(MakeGz("bare.gze", data, &engine, false));
    WriteAll(Src("cut.gze"), std::vector<uint8_t>(bare.begin(), bare.end() - 300));
    WriteAll(Src("cut-sized.gze"), std::vector<uint8_t>(enc.begin(), enc.end() - 300));

    // Codes is a list because a flipped deflate byte may either break the stream (0x3104) or
    // decode to other bytes that fail the final check (0x3109). An encrypted file without an
    // engine must give the same code as one with the wrong password.
    struct {
        std::string File;
        TEncryption* Engine;
        std::vector<TResultCode> Codes;
    } cases[] = {
        {"flipped-deflate.gz", nullptr, {0x3104, 0x3109}},
        {"isize.gz", nullptr, {0x3109}},
        {"crc.gz", nullptr, {0x3109}},
        {"usize.gz", nullptr, {0x3109}},
        {"not-gzip.gz", nullptr, {0x3008}},
        {"header.gz", nullptr, {0x3004}},
        {"c.gze", nullptr, {0x310B}},
        {"c.gze", &wrong, {0x310B}},
        {"flipped-cipher.gze", &engine, {0x310B}},
        {"cut.gze", &engine, {0x310B}},
        {"cut-sized.gze", &engine, {0x310B}},
        {"missing.gz", nullptr, {0x310E}},
    };
    WriteText(Out("t"), "existing");
    // An old time, so that even a rewrite with the same content would be noticed.
    SetMTime(Out("t"), 1300000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TResultCode rc = Restore(Src(c.File), "t", c.Engine);
        EXPECT_NE(std::find(c.Codes.begin(), c.Codes.end(), rc), c.Codes.end()) << std::hex << rc;
        EXPECT_EQ(ReadText(Out("t")), "existing");
        EXPECT_EQ(MTimeOf(Out("t")), 1300000000);
        EXPECT_EQ(Listing(), std::set<std::string>{"t"});
    }
}

TEST_F(GUnZipThreadTest, StopDuringEncryptedBody) {
    TEncryption engine("secret", 0, kBlock);
    const std::string gze = MakeGz("s.gze", MakeData(16 * kBlock, 5, false), &engine);
    TGUnZipThread w(gze, To("s"), &engine, kBlock);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, int64_t, bool) {
        // The announcing report counts too, so the stop comes early in the body of 16 blocks.
        if (++reports == 3) w.CancelThread();
    });
    w.Start();
    EXPECT_EQ(w.WaitFor(), 0x3080u);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(GUnZipThreadTest, FullMediumGivesLowDiskSpace) {
    // A failed write must reach the result, also where the blocks after the first are written by a
    // helper thread (the plain file; the encrypted one is written where it is inflated).
    TSmallTmpfs medium(Tmp / "small");
    // Mounting needs rights that an ordinary test run lacks, so the test is skipped then and not
    // failed.
    if (!medium.Dir()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    TEncryption engine("secret", 0, kBlock);
    for (TEncryption* e : {static_cast<TEncryption*>(nullptr), &engine}) {
        SCOPED_TRACE(e ? "encrypted" : "plain");
        const std::string gz = MakeGz(e ? "big.gze" : "big.gz", MakeData(2 << 20, 12), e);
        // The target name is built by hand because To() points into the fixture's own directory,
        // not onto the small medium.
        TGUnZipThread w(gz, TTargetName{medium.Dir(), "", "big"}, e, kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x3107u);
        // The partly written file has to be removed as well, or it would go on filling the medium.
        EXPECT_TRUE(medium.Empty());
    }
}

}  // namespace
