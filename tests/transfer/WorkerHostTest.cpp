// The long-lived threads that run worker bodies: one body at a time per host, a host reused by the
// next lease, leases at the same time on threads of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "transfer/WorkerHost.h"

using namespace qv;

namespace {

TEST(WorkerHost, RunsTheBodyOnItsThreadAndIsReusedByTheNextLease) {
    std::thread::id first, second;
    int written = 0;  // plain data: WaitIdle orders the body's writes before the owner's reads
    {
        auto lease = TWorkerHostLease::Take();
        ASSERT_TRUE(lease);
        lease->Run([&] {
            first = std::this_thread::get_id();
            written = 1;
        });
        lease->WaitIdle();
        EXPECT_TRUE(lease->Idle());
        EXPECT_EQ(written, 1);
    }
    {
        auto lease = TWorkerHostLease::Take();
        lease->Run([&] {
            second = std::this_thread::get_id();
            written = 2;
        });
        lease.Release();
        EXPECT_FALSE(lease);
        EXPECT_EQ(written, 2);
    }
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(first, second);
}

TEST(WorkerHost, LeasesAtTheSameTimeRunSideBySide) {
    // Each body waits until the other one has started: this ends only when they run at once.
    std::atomic<int> started{0};
    std::thread::id ids[2];
    auto body = [&](int i) {
        ids[i] = std::this_thread::get_id();
        started.fetch_add(1);
        while (started.load() < 2) std::this_thread::yield();
    };
    auto a = TWorkerHostLease::Take();
    auto b = TWorkerHostLease::Take();
    a->Run([&] { body(0); });
    b->Run([&] { body(1); });
    a.Release();
    b.Release();
    EXPECT_EQ(started.load(), 2);
    EXPECT_NE(ids[0], ids[1]);
}

TEST(WorkerHost, ALeaseGoingAwayWaitsForItsBody) {
    std::atomic<bool> release{false};
    bool finished = false;
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.store(true);
    });
    {
        auto lease = TWorkerHostLease::Take();
        lease->Run([&] {
            while (!release.load()) std::this_thread::yield();
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
    opener.join();
}

}  // namespace
