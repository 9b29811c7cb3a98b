// Keys derived ahead of their records: what is taken equals what would have been derived, one
// thread can derive while another takes, and nothing stays after it was used or cleared.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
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
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "the race needs two threads running at once";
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
    constexpr int kRounds = 400;
    std::vector<std::vector<uint8_t>> salts, got;
    for (int r = 0; r < kRounds; ++r) salts.push_back(Salt(3, 1000 + static_cast<uint32_t>(r)));
    // One helper for all rounds: where starting a thread is slow (wine on a busy machine), a thread
    // per round took longer than the watchdog allows. The helper spins, counting its turns, until
    // the reader names a round. The reader names one only when it has seen the helper turn within
    // a few microseconds of its own running time, far less than a time slice: the two then run at
    // once, on two cores, and the reader finds its key being derived. On a busy machine that may
    // take a few tries per round.
    std::atomic<int> named{-1}, started{-1};
    std::atomic<uint64_t> turns{0};
    std::atomic<bool> over{false};
    std::thread helper([&] {
        for (int seen = -1; !over;) {
            turns.fetch_add(1, std::memory_order_relaxed);
            const int r = named.load();
            if (r == seen) continue;
            seen = r;
            started = r;
            cache->DeriveAhead(salts[static_cast<size_t>(r)].data());
        }
    });
    auto helperRunsBeside = [&] {
        const auto from = std::chrono::steady_clock::now();
        const uint64_t before = turns.load(std::memory_order_relaxed);
        uint64_t after = before;
        for (int i = 0; i < 1000 && after == before; ++i) after = turns.load(std::memory_order_relaxed);
        return after != before && std::chrono::steady_clock::now() - from < std::chrono::microseconds(20);
    };
    // Slow hosts end the rounds early rather than fail: only a reader that sleeps for good does.
    const auto enough = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto goOn = [&] { return helps < 20 && !stop && std::chrono::steady_clock::now() < enough; };
    const bool inTime = qvtest::FinishesWithin(
        std::chrono::seconds(20),
        [&] {
            for (int r = 0; r < kRounds && goOn(); ++r) {
                while (!helperRunsBeside() && goOn()) {
                }
                named = r;
                while (started.load() != r) {
                }
                for (int i = 0; i < r % 3; ++i) std::this_thread::yield();
                got.push_back(Take(*cache, salts[static_cast<size_t>(r)]));
            }
        },
        [&] {
            stop = true;
            // Any key's arrival wakes the readers that sleep.
            cache->DeriveAhead(Salt(3, 999999).data());
        });
    over = true;
    helper.join();
    EXPECT_TRUE(inTime) << "a reader slept through the arrival of its key, in round " << got.size();
    EXPECT_GT(helps, 0) << "no reader found its key being derived in " << got.size() << " rounds";
    for (size_t r = 0; r < got.size(); ++r) EXPECT_EQ(got[r], Direct(password, 3, salts[r])) << "round " << r;
    cache->DropHelp(&owner);
}

}  // namespace
