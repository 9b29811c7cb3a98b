// Reading an encrypted record block by block, directly, ahead on a second thread and with the
// authentication code on a second thread, by copy and in place.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/Stream.h"
#include "crypt/AesLib.h"
#include "support/TestSupport.h"
#include "transfer/RecordReader.h"

using namespace qv;

namespace {

struct TWay {
    TRecordRead How;
    const char* Name;
};
constexpr TWay kWays[] = {{TRecordRead::rrDirect, "direct"},
                          {TRecordRead::rrDecryptAhead, "ahead"},
                          {TRecordRead::rrMacBeside, "code beside"}};

std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain) {
    TEncryption engine("record password", 0, 64 * 1024);
    TMemoryStream in(plain), out;
    EXPECT_TRUE(engine.EncryptStream(in, out, false));
    return out.Data();
}

// Takes the whole record, alternating copies of odd sizes with pieces lent in place.
std::vector<uint8_t> ReadAll(TRecordReader& r) {
    std::vector<uint8_t> got;
    std::vector<uint8_t> buf(300000);
    for (size_t round = 0;; ++round) {
        if (round % 2 == 1) {
            const auto lent = r.Lend(100000 + round);
            if (!lent.empty()) {
                got.insert(got.end(), lent.begin(), lent.end());
                continue;
            }
        }
        const size_t n = r.Read(buf.data(), 1 + (round * 77777) % buf.size());
        if (n == 0) break;
        got.insert(got.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return got;
}

TEST(RecordReader, DirectAndAheadGiveThePlaintextAndCheckTheCode) {
    const auto plain = qvtest::MakeData(3 * 1024 * 1024 + 123, 8, false);
    const auto record = Encrypt(plain);
    auto flipped = record;
    flipped[flipped.size() / 2] ^= 1;
    for (const TWay& way : kWays) {
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(std::string(way.Name) + (damaged ? ", damaged" : ""));
            TEncryption engine("record password", 0, 64 * 1024);
            TSpanStream source(damaged ? flipped.data() : record.data(), record.size());
            TRecordReader r(engine, source, static_cast<int64_t>(record.size()), way.How);
            ASSERT_TRUE(r.Open());
            EXPECT_EQ(r.DataLength(), static_cast<int64_t>(plain.size()));
            const auto got = ReadAll(r);
            EXPECT_EQ(got.size(), plain.size());
            EXPECT_EQ(got == plain, !damaged);
            EXPECT_EQ(r.Verify(), !damaged);
        }
    }
}

TEST(RecordReader, VerifyReadsWhatWasNotAskedFor) {
    const auto plain = qvtest::MakeData(2 * 1024 * 1024, 9, false);
    const auto record = Encrypt(plain);
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.Name);
        TEncryption engine("record password", 0, 64 * 1024);
        TSpanStream source(record.data(), record.size());
        TRecordReader r(engine, source, static_cast<int64_t>(record.size()), way.How);
        ASSERT_TRUE(r.Open());
        std::vector<uint8_t> head(1000);
        ASSERT_EQ(r.Read(head.data(), head.size()), head.size());
        EXPECT_TRUE(std::equal(head.begin(), head.end(), plain.begin()));
        EXPECT_TRUE(r.Verify());
        EXPECT_EQ(source.Position(), source.Size());
    }
}

// A record whose source gives out before its end: what comes is the start of the plain text, and
// the code does not match.
void ExpectCutShort(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& record, TStream& source,
                    TRecordRead how) {
    TEncryption engine("record password", 0, 64 * 1024);
    TRecordReader r(engine, source, static_cast<int64_t>(record.size()), how);
    ASSERT_TRUE(r.Open());
    const auto got = ReadAll(r);
    ASSERT_LT(got.size(), plain.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin()));
    EXPECT_FALSE(r.Verify());
}

// The consumer stops early and leaves a record whose source ends before its data does: the blocks
// read so far are handed out, then nothing more, and the code does not match.
TEST(RecordReader, ASourceEndingEarlyFailsTheCode) {
    const auto plain = qvtest::MakeData(6 * 1024 * 1024 + 5, 10, false);
    const auto record = Encrypt(plain);
    const size_t cut = record.size() - 1024 * 1024 - 3;
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.Name);
        TSpanStream source(record.data(), cut);
        ExpectCutShort(plain, record, source, way.How);
    }
}

// A source that fails part-way (a read error): the threads that read for the consumer end there
// and the code does not match, without an exception reaching the consumer.
TEST(RecordReader, ASourceFailingPartWayFailsTheCode) {
    class TFailingAfter final : public TStream {
    public:
        TFailingAfter(const std::vector<uint8_t>& data, size_t limit) : FInner(data.data(), data.size()), FLimit(limit) {}
        size_t Read(void* buffer, size_t n) override {
            if (FInner.Position() + static_cast<int64_t>(n) > static_cast<int64_t>(FLimit))
                throw EStreamError("read failed", 5);
            return FInner.Read(buffer, n);
        }
        size_t Write(const void*, size_t) override { throw EStreamError("read-only stream", 0); }
        int64_t Position() const override { return FInner.Position(); }
        void Seek(int64_t position) override { FInner.Seek(position); }
        int64_t Size() const override { return FInner.Size(); }

    private:
        TSpanStream FInner;
        size_t FLimit;
    };
    const auto plain = qvtest::MakeData(6 * 1024 * 1024 + 5, 12, false);
    const auto record = Encrypt(plain);
    for (const TWay& way : kWays) {
        if (way.How == TRecordRead::rrDirect) continue;  // there the consumer's own read throws
        SCOPED_TRACE(way.Name);
        TFailingAfter source(record, 4 * 1024 * 1024 + 99);
        ExpectCutShort(plain, record, source, way.How);
    }
}

// The consumer lets the ring fill before it reads on: the thread that reads ahead sleeps until
// room is made and must be woken again, however the consumer takes the rest.
TEST(RecordReader, AConsumerThatLetsTheRingFillGetsEverything) {
    const auto plain = qvtest::MakeData(9 * 1024 * 1024 + 17, 12, false);
    const auto record = Encrypt(plain);
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.Name);
        TEncryption engine("record password", 0, 64 * 1024);
        TSpanStream source(record.data(), record.size());
        TRecordReader r(engine, source, static_cast<int64_t>(record.size()), way.How);
        ASSERT_TRUE(r.Open());
        uint8_t first = 0;
        ASSERT_EQ(r.Read(&first, 1), 1u);
        // Time for the ring to fill (nothing is asserted about it).
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto got = ReadAll(r);
        got.insert(got.begin(), first);
        EXPECT_EQ(got, plain);
        EXPECT_TRUE(r.Verify());
    }
}

// Destroyed in the middle (a Stop): the helper ends without the code being finished.
TEST(RecordReader, LeavingInTheMiddleEndsTheHelpers) {
    const auto plain = qvtest::MakeData(8 * 1024 * 1024, 11, false);
    const auto record = Encrypt(plain);
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.Name);
        TEncryption engine("record password", 0, 64 * 1024);
        TSpanStream source(record.data(), record.size());
        {
            TRecordReader r(engine, source, static_cast<int64_t>(record.size()), way.How);
            ASSERT_TRUE(r.Open());
            std::vector<uint8_t> head(3 * 1024 * 1024 + 7);
            ASSERT_EQ(r.Read(head.data(), head.size()), head.size());
            EXPECT_TRUE(std::equal(head.begin(), head.end(), plain.begin()));
        }
        // The engine reads the next record as if nothing had happened.
        TSpanStream again(record.data(), record.size());
        TRecordReader r(engine, again, static_cast<int64_t>(record.size()), way.How);
        ASSERT_TRUE(r.Open());
        EXPECT_EQ(ReadAll(r), plain);
        EXPECT_TRUE(r.Verify());
    }
}

}  // namespace
