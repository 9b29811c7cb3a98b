#include "transfer/WorkerHost.h"

#include <vector>

#include "crypt/ThreadState.h"

namespace qv {

namespace {

// Idle hosts kept for later leases; more than this many end when they come back.
constexpr size_t kKeepIdle = 4;

}  // namespace

class TWorkerHostPool {
public:
    TWorkerHostPool() = default;
    TWorkerHostPool(const TWorkerHostPool&) = delete;
    TWorkerHostPool& operator=(const TWorkerHostPool&) = delete;

    std::unique_ptr<TWorkerHost> Take() {
        {
            std::lock_guard lock(FLock);
            if (!FIdle.empty()) {
                auto host = std::move(FIdle.back());
                FIdle.pop_back();
                return host;
            }
        }
        return std::make_unique<TWorkerHost>();
    }

    void Give(std::unique_ptr<TWorkerHost> host) {
        {
            std::lock_guard lock(FLock);
            if (FIdle.size() < kKeepIdle) {
                FIdle.push_back(std::move(host));
                return;
            }
        }
        host.reset();  // ends its thread, outside the pool's lock
    }

private:
    std::mutex FLock;
    std::vector<std::unique_ptr<TWorkerHost>> FIdle;
};

namespace {

// Leases hold the pool, so it outlives every host in use; the idle ones end with it at exit.
std::shared_ptr<TWorkerHostPool> SharedPool() {
    static const std::shared_ptr<TWorkerHostPool> pool = std::make_shared<TWorkerHostPool>();
    return pool;
}

}  // namespace

TWorkerHost::TWorkerHost() { FThread = std::thread([this] { Loop(); }); }

TWorkerHost::~TWorkerHost() {
    Quit();
    if (FThread.joinable()) FThread.join();
}

void TWorkerHost::Quit() {
    {
        std::lock_guard lock(FLock);
        FQuit = true;
    }
    FWake.notify_all();
}

void TWorkerHost::Run(std::function<void()> body) {
    {
        std::lock_guard lock(FLock);
        FBody = std::move(body);
        FBusy.store(true, std::memory_order_relaxed);
    }
    FWake.notify_one();
}

void TWorkerHost::WaitIdle() {
    std::unique_lock lock(FLock);
    FIdle.wait(lock, [this] { return !FBusy.load(std::memory_order_relaxed); });
}

void TWorkerHost::Loop() {
    for (;;) {
        std::function<void()> body;
        {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return static_cast<bool>(FBody) || FQuit; });
            if (!FBody) return;
            body = std::move(FBody);
            FBody = nullptr;
        }
        body();
        body = nullptr;
        // This thread lives until the program ends, possibly past the crypto library's clean-up.
        ReleaseThreadCryptoState();
        // The end is signalled in the host's own memory: the owner may destroy the worker as soon
        // as it sees the host idle.
        {
            std::lock_guard lock(FLock);
            FBusy.store(false, std::memory_order_release);
        }
        FIdle.notify_all();
    }
}

TWorkerHostLease& TWorkerHostLease::operator=(TWorkerHostLease&& other) noexcept {
    if (this != &other) {
        Release();
        FPool = std::move(other.FPool);
        FHost = std::move(other.FHost);
    }
    return *this;
}

TWorkerHostLease TWorkerHostLease::Take() {
    TWorkerHostLease lease;
    lease.FPool = SharedPool();
    lease.FHost = lease.FPool->Take();
    return lease;
}

void TWorkerHostLease::Release() {
    if (!FHost) return;
    FHost->WaitIdle();
    FPool->Give(std::move(FHost));
    FPool.reset();
}

}  // namespace qv
