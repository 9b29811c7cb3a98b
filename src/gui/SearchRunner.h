#pragma once
// Runs one search of the backup at a time off the window thread (a search by name and date, or the
// look for the copies of one file) and hands its records to the window thread in batches as they
// are found. A new search, Cancel() or the runner's end cancels the one running: the engine stops at
// its next folder entry or archive member, and nothing more of it reaches the window.
//
// The window keeps up with the search: a search waits while a few of its batches are on their way,
// so a large backup cannot fill memory with records the window has not taken yet.
// Every call here is made on the window thread.
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

#include "restore/BackupSearch.h"

namespace qv {

class TSearchRunner final : public QObject {
    Q_OBJECT
public:
    // Records per batch, and batches on their way before the search waits for the window.
    static constexpr size_t kBatchSize = 256;
    static constexpr int kBatchesAhead = 4;

    explicit TSearchRunner(QObject* parent = nullptr);
    // Cancels the running search and waits for its thread.
    ~TSearchRunner() override;

    // The search itself, run on a pool thread with the sink it reports to.
    using TWork = std::function<TSearchOutcome(TSearchSink&)>;
    using TFound = std::function<void(const std::vector<TItemRecord>&)>;
    using TDone = std::function<void(const TSearchOutcome&)>;
    // Starts `work`, cancelling the search before it. `found` gets each batch and `done` the outcome,
    // both on the window thread, unless the search was cancelled first.
    void Start(TWork work, TFound found, TDone done);
    // Cancels the search: no more of its batches and no `done` arrive.
    void Cancel();
    // A search has been started and has neither ended nor been cancelled.
    bool Busy() const { return FCurrent != nullptr; }
    // A search thread is still at work (also a cancelled one that has not noticed yet).
    bool Working() const { return FPool.activeThreadCount() > 0; }

private:
    struct TTask;
    class TBatchSink;
    void Deliver(const std::shared_ptr<TTask>& task, std::vector<TItemRecord> batch);
    void Finish(const std::shared_ptr<TTask>& task, const TSearchOutcome& outcome);

    QThreadPool FPool;
    std::shared_ptr<TTask> FCurrent;
};

}  // namespace qv
