#pragma once
// The gate that a worker's loops pass between blocks: Pause closes it, Continue opens it.
// A worker that finds it closed waits inside Pass until it is opened again or the worker is
// cancelled, so a paused transfer resumes exactly where it stopped.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qv {

class TPauseGate {
public:
    void Close();
    void Open();
    bool IsClosed() const;
    // True while a worker waits inside Pass.
    bool IsHolding() const;

    // Worker side: returns at once while open; otherwise waits until opened or `cancel` is set.
    void Pass(const std::atomic<bool>& cancel);
    // Lets a waiting worker look at its cancel flag again.
    void Wake();

private:
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::atomic<bool> FClosed{false};  // written under FLock; the open gate is passed without it
    bool FHolding = false;
};

}  // namespace qv
