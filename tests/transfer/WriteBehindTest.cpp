// Blocks written behind the worker: order, the first failure, and ending early.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/Stream.h"
#include "support/TestSupport.h"
#include "transfer/WriteBehind.h"

using namespace qv;

namespace {

// A target that takes `limit` bytes in all, then reports a short write or raises an error; it
// also notes the thread of each write.
class TLimitedTarget final : public TStream {
public:
    TLimitedTarget(size_t limit, bool raise) : FLimit(limit), FRaise(raise) {}
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t n) override {
        Threads.push_back(std::this_thread::get_id());
        if (FRaise && Data.size() + n > FLimit) throw EStreamError("write failed", 5);
        const size_t take = std::min(n, FLimit - Data.size());
        const auto* p = static_cast<const uint8_t*>(buffer);
        Data.insert(Data.end(), p, p + take);
        if (Slow) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return take;
    }
    int64_t Position() const override { return static_cast<int64_t>(Data.size()); }
    void Seek(int64_t) override {}
    int64_t Size() const override { return static_cast<int64_t>(Data.size()); }

    std::vector<uint8_t> Data;
    std::vector<std::thread::id> Threads;
    bool Slow = false;

private:
    size_t FLimit;
    bool FRaise;
};

constexpr size_t kBlock = 4096;

// Puts `blocks` blocks of the data (the last one short) and returns the codes of Put and Finish.
struct TRun {
    TResultCode FirstFailedPut = 0;
    size_t FailedAt = 0;
    TResultCode Finish = 0;
};

TRun PutAll(TWriteBehind& out, const std::vector<uint8_t>& data) {
    TRun run;
    for (size_t at = 0, i = 0; at < data.size(); ++i) {
        const size_t n = std::min(kBlock, data.size() - at);
        std::memcpy(out.Buffer(), data.data() + at, n);
        const TResultCode code = out.Put(n);
        if (code != 0 && run.FirstFailedPut == 0) {
            run.FirstFailedPut = code;
            run.FailedAt = i;
        }
        at += n;
    }
    run.Finish = out.Finish();
    return run;
}

TEST(WriteBehind, ManyBlocksArriveInOrderAndOnlyTheFirstOnTheCallersThread) {
    const auto data = qvtest::MakeData(200 * kBlock + 77, 3);
    std::vector<uint8_t> own(kBlock);
    TLimitedTarget target(SIZE_MAX, false);
    target.Slow = false;
    TWriteBehind out(&target, own.data(), kBlock);
    const TRun run = PutAll(out, data);
    EXPECT_EQ(run.FirstFailedPut, 0u);
    EXPECT_EQ(run.Finish, 0u);
    EXPECT_EQ(target.Data, data);
    ASSERT_EQ(target.Threads.size(), 201u);
    EXPECT_EQ(target.Threads[0], std::this_thread::get_id()) << "a file of one block starts no helper";
    EXPECT_NE(target.Threads[1], std::this_thread::get_id());
}

// The helper sleeps until a batch of blocks waits for it and the worker until slots are free:
// counts below, at and beyond those batches and beyond the ring, with a target that keeps up and
// one that makes the worker wait, all arrive whole and in order, and Finish returns.
TEST(WriteBehind, EveryCountOfBlocksArrivesWholeAndFinishReturns) {
    for (const bool slow : {false, true}) {
        for (const size_t blocks : {2u, 3u, 4u, 5u, 6u, 9u, 10u, 17u, 40u}) {
            SCOPED_TRACE(std::to_string(blocks) + (slow ? " blocks, slow target" : " blocks"));
            const auto data = qvtest::MakeData(blocks * kBlock - 5, 6);
            std::vector<uint8_t> own(kBlock);
            TLimitedTarget target(SIZE_MAX, false);
            target.Slow = slow;
            TWriteBehind out(&target, own.data(), kBlock);
            const TRun run = PutAll(out, data);
            EXPECT_EQ(run.FirstFailedPut, 0u);
            EXPECT_EQ(run.Finish, 0u);
            EXPECT_EQ(target.Data, data);
            EXPECT_EQ(target.Threads.size(), blocks);
        }
    }
}

TEST(WriteBehind, FirstFailureIsKeptAndLaterBlocksAreNotWritten) {
    struct TCase {
        const char* Name;
        bool Raise;
        bool Slow;
        TResultCode Code;
    };
    const TCase cases[] = {
        {"short write", false, false, sevError + rcLowDiskSpace},
        {"short write, slow target", false, true, sevError + rcLowDiskSpace},
        {"write error", true, false, sevError + rcWriteFailed},
        {"write error, slow target", true, true, sevError + rcWriteFailed},
    };
    const auto data = qvtest::MakeData(40 * kBlock, 4);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> own(kBlock);
        TLimitedTarget target(5 * kBlock + 100, c.Raise);
        target.Slow = c.Slow;
        TWriteBehind out(&target, own.data(), kBlock);
        const TRun run = PutAll(out, data);
        EXPECT_EQ(run.Finish, c.Code);
        EXPECT_EQ(run.FirstFailedPut, c.Code) << "the worker hears of it before the end";
        EXPECT_EQ(target.Threads.size(), 6u) << "nothing written after the failing block";
        EXPECT_TRUE(std::equal(target.Data.begin(), target.Data.end(), data.begin()));
    }
}

TEST(WriteBehind, FailureOfTheFirstBlockOnTheCallersThread) {
    std::vector<uint8_t> own(kBlock, 1);
    TLimitedTarget target(10, false);
    TWriteBehind out(&target, own.data(), kBlock);
    EXPECT_EQ(out.Put(kBlock), sevError + rcLowDiskSpace);
    EXPECT_EQ(out.Put(kBlock), sevError + rcLowDiskSpace);
    EXPECT_EQ(out.Finish(), sevError + rcLowDiskSpace);
    EXPECT_EQ(target.Threads.size(), 1u);
}

TEST(WriteBehind, EndingWithoutFinishDropsWhatIsQueuedAndReturns) {
    std::vector<uint8_t> own(kBlock);
    TLimitedTarget target(SIZE_MAX, false);
    target.Slow = true;
    {
        TWriteBehind out(&target, own.data(), kBlock);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(out.Put(kBlock), 0u);
    }
    // The helper may have been writing one block when the owner left; the rest went unwritten.
    EXPECT_LT(target.Threads.size(), 12u);
    EXPECT_EQ(target.Data.size() % kBlock, 0u);
}

// Without a helper wanted, every block is written on the caller's thread, in order, and the first
// failure stops the writes as with one.
TEST(WriteBehind, NotBehindWritesEveryBlockOnTheCallersThread) {
    struct TCase {
        const char* Name;
        size_t Limit;
        TResultCode Code;
        size_t Writes;
    };
    const TCase cases[] = {
        {"all written", SIZE_MAX, 0, 40},
        {"short write", 5 * kBlock + 100, sevError + rcLowDiskSpace, 6},
    };
    const auto data = qvtest::MakeData(40 * kBlock - 3, 7);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> own(kBlock);
        TLimitedTarget target(c.Limit, false);
        TWriteBehind out(&target, own.data(), kBlock, false);
        const TRun run = PutAll(out, data);
        EXPECT_EQ(run.FirstFailedPut, c.Code);
        EXPECT_EQ(run.Finish, c.Code);
        ASSERT_EQ(target.Threads.size(), c.Writes);
        for (const auto& id : target.Threads) EXPECT_EQ(id, std::this_thread::get_id());
        EXPECT_TRUE(std::equal(target.Data.begin(), target.Data.end(), data.begin()));
        EXPECT_EQ(target.Data.size(), std::min(c.Limit, data.size()));
    }
}

TEST(WriteBehind, WithoutATargetNothingIsWritten) {
    std::vector<uint8_t> own(kBlock);
    TWriteBehind out(nullptr, own.data(), kBlock);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out.Put(kBlock), 0u);
    EXPECT_EQ(out.Finish(), 0u);
}

}  // namespace
