// The record engine: writing and reading whole records over the project's streams.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "Reference.h"
#include "crypt/AesLib.h"
#include "support/TestSupport.h"

using namespace qv;

namespace {

// Larger than most sources here, so those are handled in a single round.
constexpr uint32_t k512K = 512 * 1024;

// Returns the whole record: header, encrypted data and trailer. The check is an EXPECT because
// ASSERT macros return without a value and so cannot be used in a function that returns one. The
// last argument is the flag handed on to the progress handler.
std::vector<uint8_t> EncryptAll(TEncryption& engine, const std::vector<uint8_t>& plain) {
    TSpanStream src(plain.data(), plain.size());
    TMemoryStream dst;
    EXPECT_TRUE(engine.EncryptStream(src, dst, false));
    return dst.Data();
}

// Decrypts a record; `ok` gets the engine's verdict.
std::vector<uint8_t> DecryptAll(TEncryption& engine, const std::vector<uint8_t>& record, bool& ok) {
    // The length passed on covers the whole record, header and trailer included, since the engine
    // works out the data length from it. The output is returned even when the verdict is false,
    // which lets tests see what was written before a failure.
    TSpanStream src(record.data(), record.size());
    TMemoryStream dst;
    ok = engine.DecryptStream(src, &dst, static_cast<int64_t>(record.size()), false);
    return dst.Data();
}

// Hands out at most `chunk` bytes per read, like a pipe.
class TTrickleStream final : public TStream {
public:
    TTrickleStream(const std::vector<uint8_t>& data, size_t chunk) : FInner(data.data(), data.size()), FChunk(chunk) {}
    // A short count here does not mean the end of the data; only 0 does. Code that takes the first
    // short read for the end would lose the rest.
    size_t Read(void* buffer, size_t n) override { return FInner.Read(buffer, std::min(n, FChunk)); }
    size_t Write(const void*, size_t) override { throw EStreamError("read only", 0); }
    int64_t Position() const override { return FInner.Position(); }
    void Seek(int64_t p) override { FInner.Seek(p); }
    int64_t Size() const override { return FInner.Size(); }

private:
    TSpanStream FInner;
    size_t FChunk;
};

// Fails after a number of bytes: reads raise, or writes raise, or writes come up short.
class TFailingStream final : public TStream {
public:
    enum TKind { fkReadRaises, fkWriteRaises, fkWriteShort };
    TFailingStream(std::vector<uint8_t> data, size_t limit, TKind kind) : FInner(std::move(data)), FLimit(limit), FKind(kind) {}
    size_t Read(void* buffer, size_t n) override {
        // The check comes before anything is read, so the call that would cross the limit delivers
        // nothing. With a limit of 2500 and reads of 1000, two succeed and the third raises.
        if (FKind == fkReadRaises && FDone + n > FLimit) throw EStreamError("read failed", 5);
        FDone += n;
        return FInner.Read(buffer, n);
    }
    size_t Write(const void* buffer, size_t n) override {
        if (FDone + n > FLimit) {
            if (FKind == fkWriteRaises) throw EStreamError("write failed", 28);
            if (FKind == fkWriteShort) {
                // Only the part that still fits is written, and the short count is the sole sign
                // of trouble. With a limit of 3000 and 2010 bytes done, a write of 1000 stores
                // 990. FDone then equals the limit, so later writes store nothing.
                const size_t room = FLimit - FDone;
                FDone = FLimit;
                return FInner.Write(buffer, room);
            }
        }
        FDone += n;
        return FInner.Write(buffer, n);
    }
    int64_t Position() const override { return FInner.Position(); }
    void Seek(int64_t p) override { FInner.Seek(p); }
    int64_t Size() const override { return FInner.Size(); }
    const std::vector<uint8_t>& Data() const { return FInner.Data(); }

private:
    TMemoryStream FInner;
    // Reads and writes add to the same count, so a test uses one stream in one direction only.
    size_t FLimit, FDone = 0;
    TKind FKind;
};

}  // namespace

TEST(KeyMode, ChosenByPasswordLengthUnlessGiven) {
    // Password length, requested mode, expected mode. Modes 1 to 3 are taken as given, even
    // against the length; 0 and values outside that range, such as 4 and -1, leave the choice to
    // the length, with steps at 32 and 48 bytes.
    const std::tuple<size_t, int, int> cases[] = {
        {0, 0, 1},  {10, 0, 1},  {31, 0, 1}, {32, 0, 2}, {40, 0, 2}, {47, 0, 2},
        {48, 0, 3}, {128, 0, 3}, {500, 0, 3}, {40, 4, 2}, {40, -1, 2}, {50, 1, 1},
        {0, 3, 3},  {10, 2, 2},
    };
    for (const auto& [length, mode, expected] : cases) {
        TEncryption engine(std::string(length, 'p'), mode, 64);
        EXPECT_EQ(engine.KeyMode(), expected) << length << " " << mode;
        // The header is a salt of 4 * mode + 4 bytes and a 2-byte verification value: 10, 14 or 18
        // bytes. The trailer has 10 bytes in every mode.
        EXPECT_EQ(engine.GetHeaderSize(), 4 * expected + 6);
        EXPECT_EQ(engine.GetTrailerSize(), 10);
    }
}

class EngineModeTest : public ::testing::TestWithParam<int> {};

TEST_P(EngineModeTest, RecordsMatchTheReferenceAndComeBack) {
    const int mode = GetParam();
    const std::string pw = "secret password";
    TEncryption engine(pw, mode, 4096);
    // The sizes lie on and around the 16-byte AES block and the 4096-byte buffer, where a partial
    // block or an extra round would go wrong. One engine handles them all, so nothing of one
    // record may leak into the next.
    for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4096), size_t(4097), size_t(70000)}) {
        const std::vector<uint8_t> plain = qvtest::MakeData(size, static_cast<uint32_t>(size));
        const std::vector<uint8_t> record = EncryptAll(engine, plain);
        ASSERT_EQ(record.size(), size + static_cast<size_t>(engine.GetHeaderSize()) + 10);
        // An independent reader accepts it ...
        const auto ref = reftest::DecryptRecord(record, pw, mode);
        ASSERT_TRUE(ref.has_value()) << size;
        EXPECT_EQ(*ref, plain);
        // ... and the engine reads it back.
        bool ok = false;
        EXPECT_EQ(DecryptAll(engine, record, ok), plain);
        EXPECT_TRUE(ok) << size;
        // A record made independently with a chosen salt decrypts as well.
        const std::vector<uint8_t> salt = qvtest::MakeData(static_cast<size_t>(4 * mode + 4), 11, false);
        EXPECT_EQ(DecryptAll(engine, reftest::EncryptRecord(plain, pw, mode, salt), ok), plain);
        EXPECT_TRUE(ok);
    }
}

TEST_P(EngineModeTest, EmptySourceGivesHeaderAndTrailerOnly) {
    TEncryption engine("x", GetParam(), k512K);
    const std::vector<uint8_t> record = EncryptAll(engine, {});
    EXPECT_EQ(record.size(), static_cast<size_t>(16 + 4 * GetParam()));  // 20, 24, 28
    bool ok = false;
    EXPECT_TRUE(DecryptAll(engine, record, ok).empty());
    EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineModeTest, ::testing::Values(1, 2, 3));

TEST(Engine, FortyBytePasswordWritesAes192Records) {
    const std::string pw(40, 'k');
    TEncryption engine(pw, 0, 1024);
    EXPECT_EQ(engine.KeyMode(), 2);
    const std::vector<uint8_t> plain = qvtest::MakeData(3000, 2);
    const std::vector<uint8_t> record = EncryptAll(engine, plain);
    // Mode 2 has a 12-byte salt and 2 verification bytes, 14 in all, and the trailer adds 10. The
    // 3000 bytes take three rounds of the 1024-byte buffer.
    EXPECT_EQ(record.size(), plain.size() + 14 + 10);
    EXPECT_TRUE(reftest::DecryptRecord(record, pw, 2).has_value());
}

TEST(Engine, PasswordsLongerThan128BytesActAsTheirFirst128) {
    std::string longPw;
    for (int i = 0; i < 200; ++i) longPw += static_cast<char>('a' + i % 26);
    // Both passwords are long enough for mode 3, so the engines differ only in the bytes after the
    // 128th. Reading each one's records with the other shows that those bytes play no part.
    const std::string cut = longPw.substr(0, 128);
    const std::vector<uint8_t> plain = qvtest::MakeData(1000, 4);
    TEncryption longEngine(longPw, 0, 256), cutEngine(cut, 0, 256);
    EXPECT_EQ(longEngine.KeyMode(), 3);
    bool ok = false;
    EXPECT_EQ(DecryptAll(cutEngine, EncryptAll(longEngine, plain), ok), plain);
    EXPECT_TRUE(ok);
    EXPECT_EQ(DecryptAll(longEngine, EncryptAll(cutEngine, plain), ok), plain);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(reftest::DecryptRecord(EncryptAll(longEngine, plain), cut, 3).has_value());
}

TEST(Engine, WrongPasswordGivesFalseAndWritesNothing) {
    TEncryption writer("right", 1, 512), reader("wrong", 1, 512);
    const std::vector<uint8_t> record = EncryptAll(writer, qvtest::MakeData(5000, 1));
    // The verification value lets 1 in 65536 wrong passwords through; "wrong" is not one of them here
    // unless the salt happens to allow it, so try a few records.
    int rejectedAtHeader = 0;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> r = i == 0 ? record : EncryptAll(writer, qvtest::MakeData(5000, 1));
        bool ok = true;
        const std::vector<uint8_t> out = DecryptAll(reader, r, ok);
        EXPECT_FALSE(ok);
        // Empty output means that the verification value refused the password before any data was
        // decrypted. A record that slips past it still fails at the trailer, which is why the
        // verdict must be false in every round, while one of the four may have output.
        if (out.empty()) ++rejectedAtHeader;
    }
    EXPECT_GE(rejectedAtHeader, 3);
}

TEST(Engine, DamageIsFoundAfterAllDataIsWritten) {
    TEncryption engine("pw", 3, 1000);
    const std::vector<uint8_t> plain = qvtest::MakeData(10000, 8);
    const std::vector<uint8_t> record = EncryptAll(engine, plain);
    // 4 * 3 + 6 for mode 3, so this is the offset of the first data byte.
    const size_t header = 18;
    // First data byte, one in the middle, last data byte and last trailer byte. The data ends 10
    // bytes before the end of the record, so size - 11 is still data.
    for (size_t at : {header, header + 4321, record.size() - 11, record.size() - 1}) {
        std::vector<uint8_t> bad = record;
        bad[at] ^= 0x01;
        bool ok = true;
        const std::vector<uint8_t> out = DecryptAll(engine, bad, ok);
        EXPECT_FALSE(ok) << at;
        ASSERT_EQ(out.size(), plain.size()) << at;
        size_t differing = 0;
        for (size_t i = 0; i < out.size(); ++i) differing += out[i] != plain[i];
        // The cipher works as a key stream, so a flipped bit spoils only its own byte and does not
        // spread to its neighbours. Damage in the trailer leaves the data whole but the verdict is
        // still false.
        EXPECT_EQ(differing, at < record.size() - 10 ? 1u : 0u) << at;
    }
    // A trailer the source does not deliver counts as zero bytes and fails.
    std::vector<uint8_t> cut(record.begin(), record.end() - 3);
    TSpanStream src(cut.data(), cut.size());
    TMemoryStream dst;
    EXPECT_FALSE(engine.DecryptStream(src, &dst, static_cast<int64_t>(record.size()), false));
}

TEST(Engine, WithoutDestinationOnlyVerifies) {
    TEncryption engine("pw", 1, 777);
    std::vector<uint8_t> record = EncryptAll(engine, qvtest::MakeData(5000, 9));
    TSpanStream src(record.data(), record.size());
    EXPECT_TRUE(engine.DecryptStream(src, nullptr, static_cast<int64_t>(record.size()), false));
    // The position shows that the trailer was read as well, so a record following on the same
    // stream could be read next.
    EXPECT_EQ(src.Position(), static_cast<int64_t>(record.size()));
    record[100] ^= 0x80;
    TSpanStream bad(record.data(), record.size());
    EXPECT_FALSE(engine.DecryptStream(bad, nullptr, static_cast<int64_t>(record.size()), false));
}

TEST(Engine, BufferSizeDoesNotChangeTheResult) {
    const std::string pw = "buffers";
    // More than the largest buffer below, so even 512 KiB needs a second round, and 3 bytes over a
    // multiple of 16, so the last AES block is partial.
    const std::vector<uint8_t> plain = qvtest::MakeData(600 * 1024 + 3, 12, false);
    TEncryption writer(pw, 2, 4096);
    const std::vector<uint8_t> record = EncryptAll(writer, plain);
    // 0 and 1 are accepted too, so the engine cannot use the number blindly as its read size. 17
    // makes the rounds end at changing places within the AES blocks.
    for (uint32_t size : {0u, 1u, 16u, 17u, k512K}) {
        TEncryption engine(pw, 2, size);
        bool ok = false;
        EXPECT_EQ(DecryptAll(engine, record, ok), plain) << size;
        EXPECT_TRUE(ok) << size;
        // Records written through this buffer size read back under another.
        EXPECT_EQ(DecryptAll(writer, EncryptAll(engine, plain), ok), plain) << size;
        EXPECT_TRUE(ok) << size;
    }
}

// Large blocks hash on a second thread; the records are the same as those of one thread.
TEST(Engine, OverlappedAndSingleThreadedRecordsAgree) {
    const std::string pw = "overlap";
    const std::vector<uint8_t> plain = qvtest::MakeData(3 * 1024 * 1024 + 77, 21, false);
    // The second size is no multiple of 16, so the rounds split AES blocks while the hashing runs
    // on the other thread. The 77 odd bytes leave a short last round.
    for (uint32_t size : {256u * 1024, 1024u * 1024 + 5}) {
        TEncryption on(pw, 3, size), off(pw, 3, size);
        on.SetOverlap(true);
        off.SetOverlap(false);
        EXPECT_TRUE(on.Overlap());
        bool ok = false;
        const std::vector<uint8_t> fromOn = EncryptAll(on, plain);
        // The reference gives an optional, so a rejected record compares unequal here and needs no
        // check of its own.
        EXPECT_EQ(reftest::DecryptRecord(fromOn, pw, 3), plain);
        EXPECT_EQ(DecryptAll(off, fromOn, ok), plain);
        EXPECT_TRUE(ok);
        EXPECT_EQ(DecryptAll(on, EncryptAll(off, plain), ok), plain);
        EXPECT_TRUE(ok);
        // Damage is still found with the code computed on the other thread.
        std::vector<uint8_t> bad = fromOn;
        bad[bad.size() / 2] ^= 4;
        EXPECT_EQ(DecryptAll(on, bad, ok).size(), plain.size());
        EXPECT_FALSE(ok);
    }
}

TEST(Engine, TwoRecordsOfOneEngineDiffer) {
    TEncryption engine("same", 1, 4096);
    const std::vector<uint8_t> plain = qvtest::MakeData(100, 6);
    const std::vector<uint8_t> a = EncryptAll(engine, plain), b = EncryptAll(engine, plain);
    // Mode 1 has 8 bytes of salt. Bytes 8 and 9, the verification value, are left out of both
    // comparisons because two salts can give the same one by chance.
    EXPECT_FALSE(std::equal(a.begin(), a.begin() + 8, b.begin()));  // salts
    EXPECT_FALSE(std::equal(a.begin() + 10, a.end(), b.begin() + 10));
}

TEST(Engine, RecordsFollowOneAnotherOnOneStream) {
    TEncryption engine("chain", 0, 100);
    const std::vector<uint8_t> p1 = qvtest::MakeData(250, 1), p2 = qvtest::MakeData(0, 2), p3 = qvtest::MakeData(99, 3);
    TMemoryStream all;
    // The empty source in the middle adds a record of header and trailer only, 20 bytes, which
    // must not disturb its neighbours.
    for (const auto* p : {&p1, &p2, &p3}) {
        TSpanStream src(p->data(), p->size());
        ASSERT_TRUE(engine.EncryptStream(src, all, false));
    }
    all.Seek(0);
    for (const auto* p : {&p1, &p2, &p3}) {
        TMemoryStream out;
        // The short password gives mode 1, so each record is its data plus 10 bytes of header and
        // 10 of trailer. The exact length is what makes the reader stop before the next header.
        EXPECT_TRUE(engine.DecryptStream(all, &out, static_cast<int64_t>(p->size()) + 20, false));
        EXPECT_EQ(out.Data(), *p);
    }
}

TEST(Engine, BlockOperationsMakeTheSameRecordAsTheStreamOperations) {
    TEncryption engine("blocks", 1, 64);
    std::vector<uint8_t> data = qvtest::MakeData(1000, 5);
    const std::vector<uint8_t> plain = data;
    TMemoryStream record;
    ASSERT_TRUE(engine.WriteHeader(record));
    // The blocks are changed in place and in order, after the header has set up the keys. 333 is
    // 20 AES blocks and 13 bytes, so the second call must go on within the key stream block where
    // the first one stopped.
    engine.EncryptBlock(data.data(), 333);
    engine.EncryptBlock(data.data() + 333, 667);
    record.Write(data.data(), data.size());
    ASSERT_TRUE(engine.WriteTrailer(record));
    EXPECT_EQ(reftest::DecryptRecord(record.Data(), "blocks", 1), plain);

    record.Seek(0);
    ASSERT_TRUE(engine.ReadHeader(record));
    std::vector<uint8_t> back(1000);
    record.Read(back.data(), back.size());
    // Split differently from the writing side: only the order of the bytes matters, not how they
    // are divided among calls. The trailer comes last, as its code covers all the data before it.
    engine.DecryptBlock(back.data(), 1);
    engine.DecryptBlock(back.data() + 1, 999);
    EXPECT_EQ(back, plain);
    EXPECT_TRUE(engine.ReadTrailer(record));
}

TEST(Engine, ProgressCountsDataBytesOncePerRound) {
    TEncryption engine("progress", 1, 100);
    std::vector<std::tuple<TFileAction, int64_t, bool>> calls;
    engine.SetOnProgress([&](TFileAction a, int64_t n, bool s) { calls.emplace_back(a, n, s); });
    ASSERT_TRUE(engine.OnProgress());
    // An exact multiple of the buffer ends with a round that reads nothing and still reports.
    const std::vector<uint8_t> plain = qvtest::MakeData(200, 1);
    const std::vector<uint8_t> record = EncryptAll(engine, plain);
    // The count is a running total, not the size of the round. When encrypting, the end of the
    // source shows only in a read that gives nothing, hence the second 200.
    const std::vector<std::tuple<TFileAction, int64_t, bool>> encrypt = {
        {acEncrypt, 100, false}, {acEncrypt, 200, false}, {acEncrypt, 200, false}};
    EXPECT_EQ(calls, encrypt);
    calls.clear();
    TSpanStream src(record.data(), record.size());
    TMemoryStream dst;
    ASSERT_TRUE(engine.DecryptStream(src, &dst, static_cast<int64_t>(record.size()), true));
    // The declared length tells the reader where the data ends, so no empty round follows. The
    // flag given to DecryptStream reaches the handler unchanged.
    const std::vector<std::tuple<TFileAction, int64_t, bool>> decrypt = {{acDecrypt, 100, true}, {acDecrypt, 200, true}};
    EXPECT_EQ(calls, decrypt);
}

TEST(Engine, FailuresOfStreamsAndHandlerGiveFalse) {
    const std::vector<uint8_t> plain = qvtest::MakeData(5000, 3);
    TEncryption engine("fail", 1, 1000);
    const std::vector<uint8_t> record = EncryptAll(engine, plain);

    // Source raising in mid-record: false, and no trailer after the data written so far.
    {
        TFailingStream src(plain, 2500, TFailingStream::fkReadRaises);
        TMemoryStream dst;
        EXPECT_FALSE(engine.EncryptStream(src, dst, false));
        // The 10-byte header and two full rounds; the third read would reach 3000 bytes, over the
        // limit of 2500.
        EXPECT_EQ(dst.Data().size(), 10u + 2000u);
    }
    for (auto kind : {TFailingStream::fkWriteRaises, TFailingStream::fkWriteShort}) {
        // The limits fall in the header, in the data and in the trailer of an encryption: 10 bytes
        // of header and 5000 of data fit into 5015, but 10 more do not.
        for (size_t limit : {size_t(5), size_t(3000), plain.size() + 15}) {
            TSpanStream src(plain.data(), plain.size());
            TFailingStream dst({}, limit, kind);
            EXPECT_FALSE(engine.EncryptStream(src, dst, false)) << kind << " " << limit;
            TSpanStream rsrc(record.data(), record.size());
            TFailingStream rdst({}, limit, kind);
            const bool ok = engine.DecryptStream(rsrc, &rdst, static_cast<int64_t>(record.size()), false);
            // Decryption writes only the 5000 data bytes, so the largest limit never stops it. The
            // trailer is checked, not written.
            EXPECT_EQ(ok, limit > plain.size()) << kind << " " << limit;
        }
    }
    {
        TFailingStream src(record, 3000, TFailingStream::fkReadRaises);
        TMemoryStream dst;
        EXPECT_FALSE(engine.DecryptStream(src, &dst, static_cast<int64_t>(record.size()), false));
        TFailingStream header(record, 5, TFailingStream::fkReadRaises);
        EXPECT_FALSE(engine.ReadHeader(header));
    }
    // With rounds of 1000 the third call reports 3000 and throws. The exception must not leave the
    // engine; it turns into a false result in both directions.
    engine.SetOnProgress([](TFileAction, int64_t n, bool) {
        if (n > 2000) throw std::runtime_error("handler gave up");
    });
    {
        TSpanStream src(plain.data(), plain.size());
        TMemoryStream dst;
        EXPECT_FALSE(engine.EncryptStream(src, dst, false));
        TSpanStream rsrc(record.data(), record.size());
        EXPECT_FALSE(engine.DecryptStream(rsrc, &dst, static_cast<int64_t>(record.size()), false));
    }
}

TEST(Engine, ImpossibleLengthsAndShortSourcesGiveFalse) {
    TEncryption engine("len", 1, 64);
    const std::vector<uint8_t> plain = qvtest::MakeData(1000, 3);
    const std::vector<uint8_t> record = EncryptAll(engine, plain);
    // Header and trailer alone take 20 bytes in mode 1, so 19 is the largest length that cannot be
    // a record. It must be refused before anything is written.
    for (int64_t length : {int64_t(-1), int64_t(0), int64_t(19)}) {
        TSpanStream src(record.data(), record.size());
        TMemoryStream dst;
        EXPECT_FALSE(engine.DecryptStream(src, &dst, length, false)) << length;
        EXPECT_TRUE(dst.Data().empty());
    }
    // The source ends before the declared length: the loop ends and the result is false.
    TSpanStream src(record.data(), record.size());
    TMemoryStream dst;
    EXPECT_FALSE(engine.DecryptStream(src, &dst, static_cast<int64_t>(record.size()) + 5000, false));
    // Everything the source had (the trailer read as data) came through.
    ASSERT_EQ(dst.Data().size(), plain.size() + 10);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), dst.Data().begin()));
    // A trailer with no record set up, or read a second time, matches nothing, not even zeros.
    TEncryption fresh("len", 1, 64);
    const std::vector<uint8_t> zeros(10, 0);
    TSpanStream zeroSrc(zeros.data(), zeros.size());
    EXPECT_FALSE(fresh.ReadTrailer(zeroSrc));
    TSpanStream trailer(record.data() + record.size() - 10, 10);
    // The engine's last record is already finished, so even a genuine trailer of a record it made
    // itself is refused. A new header has to come first.
    EXPECT_FALSE(engine.ReadTrailer(trailer));
    TMemoryStream sink;
    EXPECT_FALSE(fresh.WriteTrailer(sink));
    // A header that is not all there fails the password check.
    TSpanStream shortSrc(record.data(), 7);
    EXPECT_FALSE(engine.ReadHeader(shortSrc));
}

TEST(Engine, SourcesThatTrickleGiveWholeRecords) {
    const std::vector<uint8_t> plain = qvtest::MakeData(3000, 7);
    TEncryption engine("trickle", 0, 1024);
    // At 7 bytes a read, the 10-byte header and the 1024-byte rounds each take several reads; the
    // engine must go on reading until it has what it asked for or gets nothing.
    TTrickleStream src(plain, 7);
    TMemoryStream record;
    ASSERT_TRUE(engine.EncryptStream(src, record, false));
    EXPECT_EQ(reftest::DecryptRecord(record.Data(), "trickle", 1), plain);
    // 3 bytes a read splits the salt, the verification value and the trailer as well, so the
    // header alone takes four reads.
    TTrickleStream rsrc(record.Data(), 3);
    TMemoryStream out;
    EXPECT_TRUE(engine.DecryptStream(rsrc, &out, static_cast<int64_t>(record.Data().size()), false));
    EXPECT_EQ(out.Data(), plain);
}
