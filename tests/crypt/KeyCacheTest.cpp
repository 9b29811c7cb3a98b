// Keys derived ahead of their records: what is taken equals what would have been derived, one
// thread can derive while another takes, and nothing stays after it was used or cleared.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "crypt/AesLib.h"
#include "crypt/KeyCache.h"
#include "support/TestSupport.h"

using namespace qv;

namespace {

std::vector<uint8_t> Salt(int mode, uint32_t seed) { return qvtest::MakeData(SaltLength(mode), seed, false); }

std::vector<uint8_t> Direct(const std::string& password, int mode, const std::vector<uint8_t>& salt) {
    std::vector<uint8_t> out(KeyMaterialLength(mode));
    DeriveKey(reinterpret_cast<const uint8_t*>(password.data()), password.size(), salt.data(), salt.size(), 1000,
              out.data(), out.size());
    return out;
}

std::vector<uint8_t> Take(TKeyCache& cache, const std::vector<uint8_t>& salt) {
    std::vector<uint8_t> out(KeyMaterialLength(cache.KeyMode()));
    cache.Take(salt.data(), out.data());
    return out;
}

TEST(KeyCache, TakenKeysEqualDirectDerivationWhetherDerivedAheadOrNot) {
    const std::string password = "look ahead";
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        TEncryption engine(password, mode, 1024);
        TKeyCache& cache = *engine.KeyCache();
        const auto ahead = Salt(mode, 1), notAhead = Salt(mode, 2);
        cache.DeriveAhead(ahead.data());
        cache.DeriveAhead(ahead.data());  // once is enough
        EXPECT_EQ(cache.ReadyCount(), 1);
        EXPECT_EQ(Take(cache, ahead), Direct(password, mode, ahead));
        EXPECT_EQ(cache.ReadyCount(), 0) << "a key is gone once taken";
        EXPECT_EQ(Take(cache, notAhead), Direct(password, mode, notAhead));
        // The same salt again (a file restored twice) is derived afresh.
        EXPECT_EQ(Take(cache, ahead), Direct(password, mode, ahead));
        // A salt taken lately is not derived ahead again.
        cache.DeriveAhead(notAhead.data());
        EXPECT_EQ(cache.ReadyCount(), 0);
    }
}

TEST(KeyCache, KeptKeysAreBoundedAndClearedAsTheEngineGoes) {
    std::shared_ptr<TKeyCache> kept;
    {
        TEncryption engine("bounded", 3, 1024);
        kept = engine.KeyCache();
        for (uint32_t i = 0; i < TKeyCache::kPlaces + 4; ++i) kept->DeriveAhead(Salt(3, 100 + i).data());
        EXPECT_EQ(kept->ReadyCount(), TKeyCache::kPlaces);
        // The newest are kept: the next records of a run, not the ones it has passed.
        const auto newest = Salt(3, 100 + TKeyCache::kPlaces + 3);
        EXPECT_EQ(Take(*kept, newest), Direct("bounded", 3, newest));
        EXPECT_EQ(kept->ReadyCount(), TKeyCache::kPlaces - 1);
        kept->Clear();
        EXPECT_EQ(kept->ReadyCount(), 0);
        kept->DeriveAhead(Salt(3, 1).data());
        EXPECT_EQ(kept->ReadyCount(), 1);
    }
    EXPECT_EQ(kept->ReadyCount(), 0) << "wiped with its engine, though still held";
}

// A helper derives the keys of a run's next records while the reader takes them in order, on real
// threads; every record opens with the right key, whichever thread derived it.
TEST(KeyCache, EngineReadsRecordsWhoseKeysAHelperDerives) {
    const std::string password = "two threads";
    TEncryption writer(password, 3, 4096);
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t i = 0; i < 24; ++i) {
        const auto plain = qvtest::MakeData(100 + i, i, false);
        TSpanStream src(plain.data(), plain.size());
        TMemoryStream dst;
        ASSERT_TRUE(writer.EncryptStream(src, dst, false));
        records.push_back(dst.Data());
    }
    TEncryption reader(password, 3, 4096);
    std::thread helper([&, cache = reader.KeyCache()] {
        for (const auto& r : records) cache->DeriveAhead(r.data());
    });
    for (uint32_t i = 0; i < records.size(); ++i) {
        TSpanStream src(records[i].data(), records[i].size());
        TMemoryStream dst;
        ASSERT_TRUE(reader.DecryptStream(src, &dst, static_cast<int64_t>(records[i].size()), false)) << i;
        EXPECT_EQ(dst.Data(), qvtest::MakeData(100 + i, i, false));
    }
    helper.join();
    // A wrong password's engine finds nothing of the right one's keys: the header check fails.
    TEncryption wrong("not it", 3, 4096);
    wrong.KeyCache()->DeriveAhead(records[0].data());
    TSpanStream src(records[0].data(), records[0].size());
    EXPECT_FALSE(wrong.ReadHeader(src));
}

// A reader that finds another thread deriving its key does the cache's help meanwhile (the look-ahead
// derives a later record's key). The key may come while the reader helps, with the lock let go;
// the reader must then see it at once, as no later wake-up comes. Here the help returns only once
// the key is ready, the widest form of that race; real threads, rounds until the reader has helped
// often. A reader that sleeps through the key's arrival fails the test, and the watchdog wakes it.
TEST(KeyCache, AKeyThatComesWhileTheReaderHelpsIsTakenAtOnce) {
    const std::string password = "help while waiting";
    TEncryption engine(password, 3, 1024);
    const std::shared_ptr<TKeyCache> cache = engine.KeyCache();
    std::atomic<int> helps{0};
    std::atomic<bool> stop{false};
    const int owner = 0;
    cache->SetHelp(&owner, [&] {
        ++helps;
        while (cache->ReadyCount() == 0 && !stop) std::this_thread::yield();
        return false;
    });
    int rounds = 0;
    const bool inTime = qvtest::FinishesWithin(
        std::chrono::seconds(20),
        [&] {
            for (; rounds < 2000 && helps < 20 && !stop; ++rounds) {
                const auto salt = Salt(3, 1000 + static_cast<uint32_t>(rounds));
                std::latch start(2);
                std::thread helper([&] {
                    start.arrive_and_wait();
                    cache->DeriveAhead(salt.data());
                });
                start.arrive_and_wait();
                const auto got = Take(*cache, salt);
                helper.join();
                EXPECT_EQ(got, Direct(password, 3, salt)) << "round " << rounds;
            }
        },
        [&] {
            stop = true;
            // Any key's arrival wakes the readers that sleep.
            cache->DeriveAhead(Salt(3, 999999).data());
        });
    EXPECT_TRUE(inTime) << "a reader slept through the arrival of its key, in round " << rounds;
    EXPECT_GT(helps, 0) << "no reader found its key being derived in " << rounds << " rounds";
    cache->DropHelp(&owner);
}

}  // namespace
