// The ".enc" worker: decryption block by block into a pending target that appears only after
// the authentication code matched.
#include "WorkerBackupWriter.h"
#include "WorkerTestUtil.h"
#include "core/ResultCodes.h"
#include "crypt/AesLib.h"
#include "transfer/DecryptThread.h"

using namespace qv;
using namespace qvtest;

namespace {

// The size given to every engine and worker in these tests. Expected report counts come from it,
// since a restore reports once per block of output, with a shorter last block counted too.
constexpr uint32_t kBlock = 64 * 1024;

class DecryptThreadTest : public WorkerFixture {
protected:
    // Writes `data` as "<name>.enc" under `password` and gives the path.
    std::string MakeEnc(const std::string& name, const std::vector<uint8_t>& data, const std::string& password,
                        int mode = 0) {
        // The plain file and the backup both go to the source directory, so Listing(), which the
        // tests compare with target names only, doesn't show them.
        WriteAll(Src(name + ".plain"), data);
        TEncryption writer(password, mode, kBlock);
        // An ASSERT can't be used in a function that returns a value, so a failed write is
        // recorded here and the test runs on.
        EXPECT_TRUE(WriteEncBackup(Src(name + ".plain"), Src(name + ".enc"), writer));
        // A fixed time well in the past, so that a restored file carrying it can't have got it
        // from the moment of writing.
        SetMTime(Src(name + ".enc"), 1600000000);
        return Src(name + ".enc");
    }
};

TEST_F(DecryptThreadTest, RestoresWithTimesAcrossKeyModes) {
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        // Three whole blocks and a tail of 17 bytes, 196625 in all, so the last block is a partial
        // one. The mode also serves as seed, which gives each round its own data.
        const auto data = MakeData(3 * kBlock + 17, mode);
        const std::string enc = MakeEnc("f" + std::to_string(mode), data, "secret", mode);
        // A fresh engine made from the password and mode alone; the one that wrote the file is
        // gone, so whatever else is needed must come from the file.
        TEncryption engine("secret", mode, kBlock);
        TDecryptThread w(enc, To("f"), &engine, kBlock);
        std::vector<TReport> reports;
        EXPECT_EQ(RunRecorded(w, reports), 0u);
        EXPECT_EQ(w.ErrorType(), opDecrypt);
        EXPECT_EQ(ReadAll(Out("f")), data);
        EXPECT_EQ(MTimeOf(Out("f")), 1600000000);
        ASSERT_FALSE(reports.empty());
        for (const auto& r : reports) {
            EXPECT_EQ(r.Action, acDecrypt);
            EXPECT_GE(r.Count, 0);
        }
        // Counts are running totals, not block sizes, so the last one equals the whole file.
        EXPECT_EQ(reports.back().Count, static_cast<int64_t>(data.size()));
    }
}

TEST_F(DecryptThreadTest, FailuresLeaveNothingAndKeepTheExistingFile) {
    const auto data = MakeData(2 * kBlock, 42);
    const std::string good = MakeEnc("good", data, "secret");
    const auto bytes = ReadAll(good);
    // The middle of a record of two blocks lies in the encrypted data, away from the header and
    // the code at the end.
    WriteAll(Src("flipped.enc"), FlipByte(bytes, bytes.size() / 2));
    WriteAll(Src("short.enc"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 15));
    WriteAll(Src("cut.enc"), std::vector<uint8_t>(bytes.begin(), bytes.end() - 200));
    // The first case is an undamaged file with the wrong password. It must end with the same code
    // as the damaged ones, so that code alone doesn't tell a caller which of the two happened.
    struct {
        std::string Source;
        std::string Password;
    } cases[] = {{good, "wrong"}, {Src("flipped.enc"), "secret"}, {Src("short.enc"), "secret"},
                 {Src("cut.enc"), "secret"}};
    WriteText(Out("f"), "existing");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source + " / " + c.Password);
        TEncryption engine(c.Password, 0, kBlock);
        TDecryptThread w(c.Source, To("f"), &engine, kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x610Bu);
        EXPECT_EQ(ReadText(Out("f")), "existing");
        // Besides the old content, the directory must hold no second name: a pending target left
        // behind would show up here.
        EXPECT_EQ(Listing(), std::set<std::string>{"f"});
    }
}

// A record of many blocks is decrypted ahead on a second thread and written from the ring: the
// same bytes, the same reports per block, the same failures as the direct path.
TEST_F(DecryptThreadTest, LargeRecordsReadAheadGiveTheSameResults) {
    const auto data = MakeData(40 * kBlock + 17, 44);
    const std::string good = MakeEnc("large", data, "secret");
    const auto bytes = ReadAll(good);
    // The last 10 bytes are the code and the 17 before them the tail, so this byte falls near the
    // end of the 40th block. Nearly the whole file has been decrypted before the damage can show.
    WriteAll(Src("late-flip.enc"), FlipByte(bytes, bytes.size() - 100));
    WriteAll(Src("cut.enc"), std::vector<uint8_t>(bytes.begin(), bytes.end() - 5 * kBlock));
    {
        TEncryption engine("secret", 0, kBlock);
        TDecryptThread w(good, To("large"), &engine, kBlock);
        std::vector<TReport> reports;
        EXPECT_EQ(RunRecorded(w, reports), 0u);
        EXPECT_EQ(ReadAll(Out("large")), data);
        // 40 whole blocks and the 17-byte tail make 41 reports.
        ASSERT_EQ(reports.size(), 41u);
        // Each count is the end of its block, capped at the file size: the first is 65536, the
        // 40th 2621440, and the 41st 2621457 instead of 2686976.
        for (size_t i = 0; i < reports.size(); ++i)
            EXPECT_EQ(reports[i].Count, std::min<int64_t>((i + 1) * kBlock, data.size())) << i;
    }
    WriteText(Out("f"), "existing");
    for (const std::string& source : {Src("late-flip.enc"), Src("cut.enc")}) {
        SCOPED_TRACE(source);
        TEncryption engine("secret", 0, kBlock);
        TDecryptThread w(source, To("f"), &engine, kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x610Bu);
        EXPECT_EQ(ReadText(Out("f")), "existing");
    }
    {
        TEncryption engine("secret", 0, kBlock);
        TDecryptThread w(good, To("f"), &engine, kBlock);
        int reports = 0;
        w.SetOnProgress([&](TFileAction, int64_t, bool) {
            // Cancelling from inside the callback fixes the moment of the stop. The count must
            // stay at 5 afterwards, so blocks already decrypted ahead may not be reported or
            // written out as a finished file.
            if (++reports == 5) w.CancelThread();
        });
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x6080u);
        EXPECT_EQ(reports, 5);
        EXPECT_EQ(ReadText(Out("f")), "existing");
    }
    EXPECT_EQ(Listing(), (std::set<std::string>{"f", "large"}));
}

// A record many times the ring of blocks that turns between reading and the authentication code:
// damage anywhere in the data or the code, a record cut short or one byte too long, each fails the
// file and leaves nothing; a Stop after the ring has turned over leaves nothing either.
TEST_F(DecryptThreadTest, LongRecordsAreCheckedWhole) {
    const auto data = MakeData(10 * 1024 * 1024 + 4097, 46);
    const std::string good = MakeEnc("long", data, "secret");
    const auto bytes = ReadAll(good);
    // The header length is asked of an engine with the same mode as the writer, because the damage
    // below is placed relative to the first data byte.
    const size_t header = static_cast<size_t>(TEncryption("secret", 0, kBlock).GetHeaderSize());
    // Four blocks of kBlock. The 10 MiB of data hold 40 such slots, so offset 31 * slot + 1000
    // lies in the 32nd.
    const size_t slot = 256 * 1024;
    const std::vector<uint8_t> withExtra = [&] {
        auto v = bytes;
        v.push_back(0);
        return v;
    }();
    // The code takes the last 10 bytes, so size - 11 is the last data byte and size - 1 is in the
    // code. The cut of 300001 bytes removes more than one slot and ends off a slot boundary, while
    // the cut at 20 slots ends exactly on one.
    struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"first data byte", FlipByte(bytes, header)},
        {"inside a late block", FlipByte(bytes, header + 31 * slot + 1000)},
        {"last data byte", FlipByte(bytes, bytes.size() - 11)},
        {"code", FlipByte(bytes, bytes.size() - 1)},
        {"cut at a block's end", std::vector<uint8_t>(bytes.begin(), bytes.begin() + header + 20 * slot)},
        {"cut inside a block", std::vector<uint8_t>(bytes.begin(), bytes.end() - 300001)},
        {"code missing", std::vector<uint8_t>(bytes.begin(), bytes.end() - 10)},
        {"one byte more", withExtra},
    };
    WriteText(Out("f"), "existing");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(Src("damaged.enc"), c.Bytes);
        TEncryption engine("secret", 0, kBlock);
        TDecryptThread w(Src("damaged.enc"), To("f"), &engine, kBlock);
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x610Bu);
        EXPECT_EQ(ReadText(Out("f")), "existing");
        EXPECT_EQ(Listing(), std::set<std::string>{"f"});
    }
    {
        TEncryption engine("secret", 0, kBlock);
        TDecryptThread w(good, To("f"), &engine, kBlock);
        int reports = 0;
        w.SetOnProgress([&](TFileAction, int64_t, bool) {
            // 100 reports stand for 6.25 MiB, or 25 slots, out of 161 reports for the whole file.
            if (++reports == 100) w.CancelThread();
        });
        w.Start();
        EXPECT_EQ(w.WaitFor(), 0x6080u);
        EXPECT_EQ(reports, 100);
        EXPECT_EQ(ReadText(Out("f")), "existing");
    }
    {
        TEncryption engine("secret", 0, kBlock);
        TDecryptThread w(good, To("long"), &engine, kBlock);
        std::vector<TReport> reports;
        EXPECT_EQ(RunRecorded(w, reports), 0u);
        EXPECT_EQ(ReadAll(Out("long")), data);
        // 10489857 / 65536 gives 160 whole blocks, and the remaining 4097 bytes make the 161st.
        // The + 1 holds only because the size is no multiple of kBlock.
        ASSERT_EQ(reports.size(), data.size() / kBlock + 1);
        EXPECT_EQ(reports.back().Count, static_cast<int64_t>(data.size()));
    }
    EXPECT_EQ(Listing(), (std::set<std::string>{"f", "long"}));
}

TEST_F(DecryptThreadTest, WithoutEngineTheFileIsCopied) {
    const std::string enc = MakeEnc("e", MakeData(1000, 3), "secret");
    // A null engine isn't an error: the encrypted bytes arrive unchanged, and the operation is
    // reported as a copy, not a decryption.
    TDecryptThread w(enc, To("e.enc"), nullptr, kBlock);
    w.Start();
    EXPECT_EQ(w.WaitFor(), 0u);
    EXPECT_EQ(w.ErrorType(), opCopy);
    EXPECT_EQ(ReadAll(Out("e.enc")), ReadAll(enc));
}

TEST_F(DecryptThreadTest, OpeningFailuresCarryTheDecryptOperation) {
    TEncryption engine("secret", 0, kBlock);
    TDecryptThread w(Src("missing.enc"), To("x"), &engine, kBlock);
    w.Start();
    // A source that can't be opened has its own code, distinct from the 0x610B of a wrong password
    // or damaged data.
    EXPECT_EQ(w.WaitFor(), 0x610Eu);
}

TEST_F(DecryptThreadTest, StopIsHonouredBetweenBlocks) {
    const std::string enc = MakeEnc("big", MakeData(8 * kBlock, 5), "secret");
    WriteText(Out("big"), "existing");
    TEncryption engine("secret", 0, kBlock);
    TDecryptThread w(enc, To("big"), &engine, kBlock);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, int64_t, bool) {
        // The stop comes after the second of eight blocks, in a record far smaller than those of
        // the tests above. The old target must survive because the new one had not yet taken its
        // name.
        if (++reports == 2) w.CancelThread();
    });
    w.Start();
    EXPECT_EQ(w.WaitFor(), 0x6080u);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(ReadText(Out("big")), "existing");
    EXPECT_EQ(Listing(), std::set<std::string>{"big"});
}

}  // namespace
