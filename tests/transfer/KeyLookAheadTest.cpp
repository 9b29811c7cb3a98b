// Keys of the next encrypted files and members derived on a helper thread: each one lands in the
// cache of the engine that will read it, the workers then take them (nothing stays), and files
// without an encrypted record, or that cannot be read, give nothing.
#include "WorkerBackupWriter.h"
#include "WorkerTestUtil.h"
#include "crypt/AesLib.h"
#include "transfer/ExtFileTools.h"

using namespace qv;
using namespace qvtest;

namespace {

class KeyLookAheadTest : public WorkerFixture {};

constexpr const char* kPassword = "look-ahead password of more than forty-eight bytes, AES-256";

TEST_F(KeyLookAheadTest, FilesOfARunFindTheirKeysDerivedAhead) {
    TEncryption writer(kPassword, 0, 64 * 1024);
    ASSERT_EQ(writer.KeyMode(), 3);
    std::vector<std::pair<std::string, bool>> files;  // path, gzip
    for (int i = 0; i < 3; ++i) {
        const std::string plain = Src("p" + std::to_string(i));
        WriteAll(plain, MakeData(3000 + 1000 * i, i));
        ASSERT_TRUE(WriteEncBackup(plain, plain + ".enc", writer));
        TGzWriteOptions o;
        o.Engine = &writer;
        ASSERT_TRUE(WriteGzBackup(plain, plain + ".gze", o));
        files.emplace_back(plain + ".enc", false);
        files.emplace_back(plain + ".gze", true);
    }
    // Neither gives a key: a gzip file without an encrypted body, and a file that is not there.
    WriteAll(Src("plain"), MakeData(500, 9));
    ASSERT_TRUE(WriteGzBackup(Src("plain"), Src("plain.gz"), TGzWriteOptions{}));

    TEncryption engine(kPassword, 0, 64 * 1024);
    TKeyLookAhead ahead;
    for (const auto& [path, gzip] : files) ahead.ExpectFile(path, gzip, engine.KeyCache());
    ahead.ExpectFile(Src("plain.gz"), true, engine.KeyCache());
    ahead.ExpectFile(Src("missing.enc"), false, engine.KeyCache());
    ahead.Drain();
    EXPECT_EQ(engine.KeyCache()->ReadyCount(), static_cast<int>(files.size()));

    for (size_t i = 0; i < files.size(); ++i) {
        const auto& [path, gzip] = files[i];
        std::unique_ptr<TCopyThread> w;
        if (gzip) w = std::make_unique<TGUnZipThread>(path, To("f" + std::to_string(i)), &engine);
        else w = std::make_unique<TDecryptThread>(path, To("f" + std::to_string(i)), &engine);
        EXPECT_EQ(w->RunHere(), 0u) << path;
        EXPECT_EQ(ReadAll(Out("f" + std::to_string(i))), MakeData(3000 + 1000 * (i / 2), static_cast<uint32_t>(i / 2)));
    }
    EXPECT_EQ(engine.KeyCache()->ReadyCount(), 0) << "every key taken and wiped";
}

TEST_F(KeyLookAheadTest, MembersOfAnArchiveFindTheirKeysDerivedAhead) {
    std::filesystem::create_directories(Tmp / "in");
    for (int i = 0; i < 4; ++i) WriteAll(Tmp / ("in/m" + std::to_string(i)), MakeData(2000 + i, 20 + i, true));
    WriteAll(Tmp / "in/plain", MakeData(100, 30));
    ASSERT_EQ(PeerRun(Tmp.Path(), std::string("cd in && 7z a -tzip -p'") + kPassword + "' -mem=AES256 ../aes.zip m0 m1 m2 m3 >/dev/null && " +
                                      "7z a -tzip ../aes.zip plain >/dev/null"),
              0);
    TZipRead zip(Src("aes.zip"), kPassword, 0, 64 * 1024);
    zip.ReadDirectory();
    ASSERT_EQ(zip.Directory().size(), 5u);
    {
        // Each encrypted member's salt is found behind its local header.
        TEncryption engine(kPassword, 3, 64 * 1024);
        TKeyLookAhead ahead;
        for (const auto& e : zip.Directory())
            if (e.Header.Encrypted()) ahead.ExpectMember(Src("aes.zip"), e.Header, engine.KeyCache());
        ahead.Drain();
        EXPECT_EQ(engine.KeyCache()->ReadyCount(), 4);
    }
    TKeyLookAhead ahead;
    for (size_t i = 0; i < zip.Directory().size(); ++i) zip.ExpectEntry(i, ahead);
    ahead.Drain();
    for (size_t i = 0; i < zip.Directory().size(); ++i) {
        const auto& e = zip.Directory()[i];
        EXPECT_NO_THROW(zip.ExtractEntry(i, To(e.Name)));
        EXPECT_EQ(ReadAll(Out(e.Name)), ReadAll(Tmp / ("in/" + e.Name)));
    }
    // Without a password nothing is derived, and nothing is asked of the helper.
    TZipRead locked(Src("aes.zip"), "", 0, 64 * 1024);
    locked.ReadDirectory();
    TKeyLookAhead idle;
    for (size_t i = 0; i < locked.Directory().size(); ++i) locked.ExpectEntry(i, idle);
    EXPECT_EQ(idle.Waiting(), 0u);
}

TEST_F(KeyLookAheadTest, AWindowKeepsOnlyTheLastItemsQueued) {
    // The run queues each item a window ahead of the one it restores: whatever the helper has not
    // begun beyond the last few is behind the run, and is dropped. Every file restores all the same.
    TEncryption writer(kPassword, 0, 64 * 1024);
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        const std::string plain = Src("w" + std::to_string(i));
        WriteAll(plain, MakeData(1500 + 100 * i, 40 + i));
        ASSERT_TRUE(WriteEncBackup(plain, plain + ".enc", writer));
        files.push_back(plain + ".enc");
    }
    TEncryption engine(kPassword, 0, 64 * 1024);
    const size_t window = 2;
    TKeyLookAhead ahead(window);
    for (const std::string& f : files) {
        ahead.ExpectFile(f, false, engine.KeyCache());
        EXPECT_LE(ahead.Waiting(), window);
    }
    ahead.Drain();
    for (size_t i = 0; i < files.size(); ++i) {
        TDecryptThread w(files[i], To("w" + std::to_string(i)), &engine);
        EXPECT_EQ(w.RunHere(), 0u) << files[i];
        EXPECT_EQ(ReadAll(Out("w" + std::to_string(i))), MakeData(1500 + 100 * i, static_cast<uint32_t>(40 + i)));
    }
    EXPECT_EQ(engine.KeyCache()->ReadyCount(), 0) << "every key taken and wiped";
}

TEST_F(KeyLookAheadTest, ReadersThatHelpTheHelperRestoreEveryFile) {
    // As a run does: each file is restored right after the one a window ahead is queued, so the
    // reader often finds the helper deriving its key and derives a queued one itself meanwhile.
    // Many rounds of that race on real threads: every file restores, every key is taken, and no
    // reader sleeps through its key's arrival (the watchdog fails the test instead of hanging).
    TEncryption writer(kPassword, 0, 64 * 1024);
    const size_t count = 24, window = 2;
    std::vector<std::string> files;
    for (size_t i = 0; i < count; ++i) {
        const std::string plain = Src("h" + std::to_string(i));
        WriteAll(plain, MakeData(1000 + 50 * i, static_cast<uint32_t>(60 + i)));
        ASSERT_TRUE(WriteEncBackup(plain, plain + ".enc", writer));
        files.push_back(plain + ".enc");
    }
    const bool inTime = FinishesWithin(std::chrono::seconds(60), [&] {
        for (int round = 0; round < 8; ++round) {
            // A fresh engine each round: keys taken lately are not derived again.
            TEncryption engine(kPassword, 0, 64 * 1024);
            TKeyLookAhead ahead(window);
            for (size_t i = 0; i < window; ++i) ahead.ExpectFile(files[i], false, engine.KeyCache());
            for (size_t i = 0; i < count; ++i) {
                if (i + window < count) ahead.ExpectFile(files[i + window], false, engine.KeyCache());
                const std::string name = "h" + std::to_string(round) + "-" + std::to_string(i);
                TDecryptThread w(files[i], To(name), &engine);
                ASSERT_EQ(w.RunHere(), 0u) << files[i] << " in round " << round;
                ASSERT_EQ(ReadAll(Out(name)), MakeData(1000 + 50 * i, static_cast<uint32_t>(60 + i)));
            }
            ahead.Drain();
            EXPECT_EQ(engine.KeyCache()->ReadyCount(), 0) << "every key taken and wiped, round " << round;
        }
    });
    EXPECT_TRUE(inTime) << "a reader or the helper hung";
}

}  // namespace
