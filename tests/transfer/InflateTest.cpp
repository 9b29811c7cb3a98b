// Raw inflate through both back ends, with data made by Python's zlib.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>

#include "FormatTestData.h"
#include "core/Stream.h"
#include "transfer/Crc32.h"
#include "transfer/Inflate.h"

using namespace qv;
using namespace qvtest;

namespace {

// The original bytes and the raw deflate stream Python made from them.
struct TSample {
    Bytes Plain;
    Bytes Packed;
};

// Compressed samples are shared by all tests and both back ends.
const TSample& Sample(size_t size, int level, bool compressible) {
    // Tests hold references into this map while asking for further samples; std::map does not move
    // its elements on insertion, so those references stay valid. A container that relocates its
    // elements would break them.
    static std::map<std::tuple<size_t, int, bool>, TSample> cache;
    auto key = std::make_tuple(size, level, compressible);
    auto it = cache.find(key);
    if (it == cache.end()) {
        TSample s;
        // The seed comes from size and level, so a sample is the same in each run: size 100 at
        // level 1 gives seed 3101.
        s.Plain = MakeData(size, static_cast<uint32_t>(size * 31 + level), compressible);
        s.Packed = PyDeflate(s.Plain, level);
        it = cache.emplace(key, std::move(s)).first;
    }
    return it->second;
}

// Reads everything in pieces of `piece` bytes; checks that only the last piece is short.
Bytes InflateAll(TInflateReader& reader, size_t piece) {
    // Relies on Read filling the whole buffer until the data ends, so a short count means the end.
    // When the output is an exact multiple of the piece, one more read returning 0 is needed: 2
    // MiB in pieces of 512 KiB takes four full reads and a fifth empty one.
    Bytes out;
    std::vector<uint8_t> buf(piece);
    for (;;) {
        size_t got = reader.Read(buf.data(), piece);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < piece) break;
    }
    EXPECT_TRUE(reader.Finished());
    // Reading again after the end must give 0 and not an error.
    EXPECT_EQ(reader.Read(buf.data(), piece), 0u);
    return out;
}

// A stream that records how it is read, and can fail on request.
class TWatchedStream final : public TStream {
public:
    explicit TWatchedStream(Bytes data) : FInner(std::move(data)) {}
    size_t Read(void* buffer, size_t n) override {
        // The test comes before the read and looks at the bytes already delivered, so a read that
        // begins below the limit is served whole and the next one fails.
        if (FailAfter >= 0 && Total >= FailAfter) throw EStreamError("read failed", 5);
        // Records the size asked for, not the size delivered, so that an oversized request shows
        // even near the end of the data.
        LargestRequest = std::max(LargestRequest, n);
        size_t got = FInner.Read(buffer, n);
        // Counts delivered bytes and is not reduced by Seek, so bytes that are read and then given
        // back still show up here.
        Total += static_cast<int64_t>(got);
        return got;
    }
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Position() const override { return FInner.Position(); }
    void Seek(int64_t position) override { FInner.Seek(position); }
    int64_t Size() const override { return FInner.Size(); }

    size_t LargestRequest = 0;
    int64_t Total = 0;
    // A negative value turns the failure off; 0 would fail the very first read.
    int64_t FailAfter = -1;

private:
    TMemoryStream FInner;
};

// A source that lends pieces of changing sizes (sometimes none, so that the reader copies) and
// scribbles over each piece at its next call, as a ring slot that goes back to its producer would.
class TScribblingLender final : public TStream, public TLendingSource {
public:
    explicit TScribblingLender(Bytes data) : FData(std::move(data)) {}
    std::span<const uint8_t> Lend(size_t most) override {
        // The previous piece is overwritten before anything else, even if this call lends nothing,
        // so a reader that still needs it gets wrong output.
        Scribble();
        // The sizes are used in turn and start over after the eighth. The first call lends 1 byte,
        // the second 7, and the third none, which makes the reader fall back on Read.
        static constexpr size_t kSizes[] = {1, 7, 0, 4096, 100000, 3, 0, 65536};
        // Also limited by what the reader accepts and by what is left, so the result is empty at
        // the end of the data too.
        const size_t want = std::min({kSizes[FCalls++ % std::size(kSizes)], most, FData.size() - FPos});
        if (want == 0) return {};
        // The piece is a copy, so scribbling over it never damages FData, which may be read again
        // after a Seek back.
        FPiece.assign(FData.begin() + static_cast<std::ptrdiff_t>(FPos),
                      FData.begin() + static_cast<std::ptrdiff_t>(FPos + want));
        FPos += want;
        Lent += static_cast<int64_t>(want);
        return FPiece;
    }
    size_t Read(void* buffer, size_t n) override {
        // Read ends the life of a lent piece just as Lend does.
        Scribble();
        const size_t got = std::min(n, FData.size() - FPos);
        std::copy_n(FData.begin() + static_cast<std::ptrdiff_t>(FPos), got, static_cast<uint8_t*>(buffer));
        FPos += got;
        return got;
    }
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Position() const override { return static_cast<int64_t>(FPos); }
    // Lend and Read only move forward, so a reader that took too much has to come back through
    // here. The lent piece is left intact by a Seek.
    void Seek(int64_t position) override { FPos = static_cast<size_t>(position); }
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }

    // Counts lent bytes only, not those copied by Read, so a test can tell that lending was used
    // at all.
    int64_t Lent = 0;

private:
    // Before the first piece is lent FPiece is empty and this does nothing.
    void Scribble() { std::fill(FPiece.begin(), FPiece.end(), uint8_t{0xA5}); }

    Bytes FData;
    Bytes FPiece;
    size_t FPos = 0;
    // Counts calls that lend nothing as well; otherwise the sequence would stay at its first 0.
    size_t FCalls = 0;
};

// The parameter is the back end, so each TEST_P below runs once for every available one.
class InflateTest : public ::testing::TestWithParam<TInflateBackend> {};

struct TCase {
    size_t Size;
    int Level;
    bool Compressible;
};

// The sizes cover empty and single-byte data and lie on both sides of 65535, the longest stored
// block deflate allows. Level 0 and incompressible data are mixed in so that stored blocks and
// compressed blocks both occur.
const TCase Cases[] = {
    {0, 6, true},           {1, 6, true},          {100, 1, true},       {4096, 9, false},
    {65535, 6, true},       {65536, 0, false},     {65537, 0, true},     {131072, 6, false},
    {200001, 9, true},      {(1 << 20) + 7, 6, true}, {(3 << 20) + 1, 1, false}, {(2 << 20), 0, true},
};

TEST_P(InflateTest, RoundTripsPythonDataInPiecesOfManySizes) {
    for (const TCase& c : Cases) {
        const TSample& s = Sample(c.Size, c.Level, c.Compressible);
        // Single bytes force the reader to stop and resume at each output position, 17 never lines
        // up with a power of two, and 512 KiB takes most samples in one read.
        for (size_t piece : {size_t{1}, size_t{17}, size_t{512 * 1024}}) {
            if (piece == 1 && c.Size > 300000) continue;  // one byte at a time is slow, not different
            SCOPED_TRACE(testing::Message() << "size " << c.Size << " level " << c.Level << " piece " << piece);
            TMemoryStream src(s.Packed);
            TInflateReader reader(src, static_cast<int64_t>(s.Packed.size()), GetParam());
            Bytes out = InflateAll(reader, piece);
            ASSERT_EQ(out.size(), s.Plain.size());
            EXPECT_TRUE(out == s.Plain);
            EXPECT_EQ(reader.TotalOut(), static_cast<int64_t>(s.Plain.size()));
            EXPECT_EQ(reader.TotalIn(), static_cast<int64_t>(s.Packed.size()));
            // TotalIn is the reader's own count and Position is the source's; both must end
            // exactly at the end of the packed data.
            EXPECT_EQ(src.Position(), static_cast<int64_t>(s.Packed.size()));
        }
    }
}

TEST_P(InflateTest, StoredBlocksAreCopied) {
    // At 300000 bytes the data needs at least five stored blocks, so copying must also carry on
    // across block headers.
    const TSample& s = Sample(300000, 0, false);
    // Level 0 writes stored blocks: header byte with BTYPE 00.
    ASSERT_EQ(s.Packed[0] & 0x06, 0);
    TMemoryStream src(s.Packed);
    TInflateReader reader(src, static_cast<int64_t>(s.Packed.size()), GetParam());
    EXPECT_TRUE(InflateAll(reader, 4096) == s.Plain);
}

TEST_P(InflateTest, LeavesSourceRightAfterTheDeflateData) {
    for (size_t size : {size_t{0}, size_t{10}, size_t{70000}, size_t{400000}}) {
        for (size_t trailing : {size_t{0}, size_t{1}, size_t{8}, size_t{200000}}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " trailing " << trailing);
            const TSample& s = Sample(size, 6, size % 2 == 0);
            // With three bytes in front, a reader that took positions as absolute from the start
            // of the source would end up in the wrong place.
            Bytes all = {0xAA, 0xBB, 0xCC};  // data before the stream
            all.insert(all.end(), s.Packed.begin(), s.Packed.end());
            for (size_t i = 0; i < trailing; ++i) all.push_back(static_cast<uint8_t>(i * 7));
            TWatchedStream src(all);
            src.Seek(3);
            // The allowed input includes the trailing bytes, so the reader has to find the end of
            // the deflate data by itself and give back what it read ahead. Gzip needs this, where
            // a trailer follows the body.
            TInflateReader reader(src, static_cast<int64_t>(s.Packed.size() + trailing), GetParam());
            EXPECT_TRUE(InflateAll(reader, 65536) == s.Plain);
            EXPECT_EQ(src.Position(), static_cast<int64_t>(3 + s.Packed.size()));
            // Bytes read ahead and given back must not be counted as consumed.
            EXPECT_EQ(reader.TotalIn(), static_cast<int64_t>(s.Packed.size()));
            EXPECT_LE(src.LargestRequest, InflateInputChunk);
        }
    }
}

TEST_P(InflateTest, LentInputIsUsedInPlaceAndNotAfterTheNextCall) {
    for (const TCase& c : Cases) {
        for (size_t trailing : {size_t{0}, size_t{5000}}) {
            SCOPED_TRACE(testing::Message() << "size " << c.Size << " trailing " << trailing);
            const TSample& s = Sample(c.Size, c.Level, c.Compressible);
            Bytes all = s.Packed;
            // The trailing bytes make a lent piece reach beyond the deflate data, so the reader
            // must return the unused part of it.
            all.resize(all.size() + trailing, 0x5A);
            TScribblingLender src(all);
            TInflateReader reader(src, static_cast<int64_t>(all.size()), GetParam());
            EXPECT_TRUE(InflateAll(reader, 70000) == s.Plain);
            EXPECT_EQ(reader.TotalIn(), static_cast<int64_t>(s.Packed.size()));
            EXPECT_EQ(src.Position(), static_cast<int64_t>(s.Packed.size()));
            // For a tiny stream the test leaves open whether the input is lent or copied.
            if (s.Packed.size() > 10) {
                EXPECT_GT(src.Lent, 0);
            }
        }
    }
    // Cut short: an error, as when copying.
    const TSample& s = Sample(500000, 6, true);
    // The source ends at half the data while the reader is promised the full length, so the end of
    // the source has to be noticed without help from the length.
    TScribblingLender src(Bytes(s.Packed.begin(), s.Packed.begin() + static_cast<std::ptrdiff_t>(s.Packed.size() / 2)));
    TInflateReader reader(src, static_cast<int64_t>(s.Packed.size()), GetParam());
    // Larger than the 500000 bytes of plain data, so a single Read must run into the cut.
    std::vector<uint8_t> buf(1 << 20);
    EXPECT_THROW(reader.Read(buf.data(), buf.size()), EInflateError);
}

TEST_P(InflateTest, NeverReadsBeyondTheInputLength) {
    const TSample& s = Sample(1 << 20, 1, false);
    Bytes all = s.Packed;
    // The bytes behind the limit are really there, so overreading would succeed and show in Total,
    // even if the reader sought back afterwards.
    all.resize(all.size() + 1000, 0x55);
    TWatchedStream src(all);
    TInflateReader reader(src, static_cast<int64_t>(s.Packed.size()), GetParam());
    EXPECT_TRUE(InflateAll(reader, 100000) == s.Plain);
    EXPECT_EQ(src.Total, static_cast<int64_t>(s.Packed.size()));
    EXPECT_LE(src.LargestRequest, InflateInputChunk);
}

TEST_P(InflateTest, TruncatedInputIsAnError) {
    const TSample& s = Sample(500000, 6, true);
    // A cut of 0 is an error too, because even empty data has a final block; a cut of one byte
    // less than the whole checks the very end of the stream.
    for (size_t cut : {size_t{0}, size_t{1}, s.Packed.size() / 2, s.Packed.size() - 1}) {
        SCOPED_TRACE(cut);
        // Cut by the input length (the file goes on) and by the end of the file.
        for (bool fileEnds : {false, true}) {
            Bytes data = s.Packed;
            if (fileEnds) data.resize(cut);
            TMemoryStream src(data);
            TInflateReader reader(src, static_cast<int64_t>(cut), GetParam());
            EXPECT_THROW(InflateAll(reader, 65536), EInflateError);
        }
    }
    // A length larger than the file does not help either.
    Bytes data(s.Packed.begin(), s.Packed.begin() + 100);
    TMemoryStream src(data);
    // The promised length is 1 GiB but only 100 bytes exist, so the reader must fail when the
    // source runs dry instead of waiting for more.
    TInflateReader reader(src, 1 << 30, GetParam());
    EXPECT_THROW(InflateAll(reader, 65536), EInflateError);
}

TEST_P(InflateTest, CorruptDataIsAnError) {
    // Final block of the reserved type 3.
    Bytes reserved = {0x07, 0x00, 0x00, 0x00};
    // Stored block whose length and its complement disagree.
    Bytes badStored = {0x01, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'};
    // Fixed Huffman block whose first match reaches before the start of the output:
    // BFINAL 1, BTYPE 01, length code 257 (3), distance code 0 (1).
    Bytes farBack = {0x03, 0x02, 0x00};
    for (const Bytes& bad : {reserved, badStored, farBack}) {
        TMemoryStream src(bad);
        TInflateReader reader(src, static_cast<int64_t>(bad.size()), GetParam());
        EXPECT_THROW(InflateAll(reader, 1024), EInflateError);
    }
    // Garbage in place of compressed data: any damage is either detected or gives other bytes,
    // and never runs past the input.
    const TSample& s = Sample(100000, 6, true);
    int detected = 0;
    // The step spreads at most 40 damaged positions over the whole stream: a packed size of 4000
    // gives a step of 101 and 40 copies.
    for (size_t at = 0; at < s.Packed.size(); at += s.Packed.size() / 40 + 1) {
        Bytes bad = s.Packed;
        // XOR with a non-zero value changes the byte whatever it was, so each copy really is
        // damaged.
        bad[at] ^= 0x5A;
        TMemoryStream src(bad);
        TInflateReader reader(src, static_cast<int64_t>(bad.size()), GetParam());
        try {
            Bytes out = InflateAll(reader, 65536);
            // Raw deflate carries no checksum, so damage may inflate without an error; then the
            // output at least has to differ.
            EXPECT_FALSE(out == s.Plain) << at;
        } catch (const EInflateError&) {
            ++detected;
        }
        EXPECT_LE(src.Position(), static_cast<int64_t>(bad.size()));
    }
    // Without this the test would pass even if no damage were ever reported.
    EXPECT_GT(detected, 0);
}

TEST_P(InflateTest, ReadFailuresOfTheSourcePropagate) {
    const TSample& s = Sample(1 << 20, 1, false);
    TWatchedStream src(s.Packed);
    // The random data hardly shrinks, so the packed stream is well beyond this limit and the
    // failure comes in the middle of inflating. It must arrive as EStreamError and not be turned
    // into a data error.
    src.FailAfter = 200000;
    TInflateReader reader(src, static_cast<int64_t>(s.Packed.size()), GetParam());
    EXPECT_THROW(InflateAll(reader, 65536), EStreamError);
}

TEST_P(InflateTest, BackEndsAgreeOnCrc) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{(1 << 20) + 3}}) {
        Bytes data = MakeData(size, 7, false);
        uint32_t whole = Crc32UpdateWith(GetParam(), 0, data.data(), data.size());
        // zlib serves as the reference for the other back ends; when it is itself the parameter,
        // the comparison in pieces below is the real check.
        uint32_t zlib = Crc32UpdateWith(TCodecBackend::Zlib, 0, data.data(), data.size());
        EXPECT_EQ(whole, zlib) << size;
        // In pieces.
        uint32_t pieces = 0;
        // Each result is passed on as the start value of the next piece: 1000 bytes are taken as
        // 777 and 223. For size 0 the loop does not run and 0 is the right CRC.
        for (size_t at = 0; at < size; at += 777)
            pieces = Crc32UpdateWith(GetParam(), pieces, data.data() + at, std::min<size_t>(777, size - at));
        EXPECT_EQ(pieces, whole) << size;
    }
}

// Fixed values catch an error that all back ends would share, which comparing them with each other
// cannot.
TEST_P(InflateTest, CrcKnownValues) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32UpdateWith(GetParam(), 0, check.data(), check.size()), 0xCBF43926u);
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32UpdateWith(GetParam(), 0, fox.data(), fox.size()), 0x414FA339u);
    // A null pointer is allowed when the length is 0 and gives back the start value.
    EXPECT_EQ(Crc32UpdateWith(GetParam(), 0, nullptr, 0), 0u);
    Bytes zeros(32, 0);
    EXPECT_EQ(Crc32UpdateWith(GetParam(), 0, zeros.data(), zeros.size()), 0x190A55ADu);
}

INSTANTIATE_TEST_SUITE_P(Backends, InflateTest, ::testing::ValuesIn(AvailableCodecBackends()),
                         [](const auto& info) { return std::string(CodecBackendName(info.param)); });

TEST(CodecBackend, DefaultIsFirstAndAvailable) {
    auto all = AvailableCodecBackends();
    ASSERT_FALSE(all.empty());
    // Callers may take the first element of the list as the default.
    EXPECT_EQ(all.front(), DefaultCodecBackend());
    EXPECT_TRUE(CodecBackendAvailable(TCodecBackend::Zlib));
#if QV_WITH_ISAL
    EXPECT_EQ(DefaultCodecBackend(), TCodecBackend::Isal);
#endif
    const std::string check = "123456789";
    // Goes through the call that names no back end, so the default choice must give the same known
    // value.
    EXPECT_EQ(Crc32Update(0, check.data(), check.size()), 0xCBF43926u);
}

}  // namespace
