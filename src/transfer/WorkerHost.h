#pragma once
// Long-lived threads that run worker bodies, so that a run over many small files does not create
// and end one thread per file (on a virtual machine that costs more than copying a small file).
//
// A worker leases a host at its start and gives it back once the body has ended. The host signals
// the end of a body in its own memory, which outlives the worker, so the owner may destroy the
// worker as soon as WaitIdle returns. Idle hosts are kept in a process-wide pool; a lease takes an
// idle one or makes a new one, so workers that run at the same time each have their own thread.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qv {

class TWorkerHostPool;

class TWorkerHost {
public:
    TWorkerHost();
    ~TWorkerHost();
    TWorkerHost(const TWorkerHost&) = delete;
    TWorkerHost& operator=(const TWorkerHost&) = delete;

    // Owner: runs `body` on the host's thread. The host must be idle.
    void Run(std::function<void()> body);
    // Owner: waits until the body has returned; from then on the host no longer touches anything
    // of the body's (the thread is back at its own loop).
    void WaitIdle();
    bool Idle() const { return !FBusy.load(std::memory_order_acquire); }

private:
    friend class TWorkerHostPool;
    void Loop();
    void Quit();

    std::mutex FLock;
    std::condition_variable FWake;  // a body or Quit for the thread
    std::condition_variable FIdle;  // the end of a body for the owner
    std::function<void()> FBody;    // under FLock
    std::atomic<bool> FBusy{false};
    bool FQuit = false;             // under FLock
    std::thread FThread;
};

// A lease: the host returns to the pool when the lease goes (after WaitIdle).
class TWorkerHostLease {
public:
    TWorkerHostLease() = default;
    ~TWorkerHostLease() { Release(); }
    TWorkerHostLease(TWorkerHostLease&& other) noexcept = default;
    TWorkerHostLease& operator=(TWorkerHostLease&& other) noexcept;
    TWorkerHostLease(const TWorkerHostLease&) = delete;
    TWorkerHostLease& operator=(const TWorkerHostLease&) = delete;

    // An idle host from the process-wide pool (a new one when none is idle).
    static TWorkerHostLease Take();

    explicit operator bool() const { return static_cast<bool>(FHost); }
    TWorkerHost* operator->() const { return FHost.get(); }
    // Waits for the body and gives the host back.
    void Release();

private:
    std::shared_ptr<TWorkerHostPool> FPool;
    std::unique_ptr<TWorkerHost> FHost;
};

}  // namespace qv
