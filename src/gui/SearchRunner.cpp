#include "gui/SearchRunner.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qv {

struct TSearchRunner::TTask {
    std::atomic<bool> Cancelled{false};
    std::mutex Mutex;
    std::condition_variable Taken;
    int OnTheirWay = 0;  // batches posted and not yet taken by the window thread
    TFound Found;
    TDone Done;

    void Cancel() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Cancelled = true;
        }
        Taken.notify_all();
    }
};

// The sink on the search's thread: records gathered into batches, sent when full or after a short
// while, so that the first results show at once also in a slow search.
class TSearchRunner::TBatchSink final : public TSearchSink {
public:
    TBatchSink(TSearchRunner& runner, std::shared_ptr<TTask> task) : FRunner(runner), FTask(std::move(task)) {
        FSince.start();
    }

    void Found(const TItemRecord& item) override {
        FBatch.push_back(item);
        if (FBatch.size() >= kBatchSize || FSince.elapsed() >= 100) Flush();
    }

    bool KeepGoing() override {
        // A long stretch without matches must not hold back the few found before it.
        if (!FBatch.empty() && FSince.elapsed() >= 100) Flush();
        return !FTask->Cancelled;
    }

    void Flush() {
        FSince.restart();
        if (FBatch.empty()) return;
        {
            std::unique_lock<std::mutex> lock(FTask->Mutex);
            FTask->Taken.wait(lock, [&] { return FTask->OnTheirWay < kBatchesAhead || FTask->Cancelled; });
            if (FTask->Cancelled) return;
            ++FTask->OnTheirWay;
        }
        std::vector<TItemRecord> batch;
        batch.swap(FBatch);
        TSearchRunner* runner = &FRunner;
        QMetaObject::invokeMethod(
            runner, [runner, task = FTask, batch = std::move(batch)]() mutable { runner->Deliver(task, std::move(batch)); },
            Qt::QueuedConnection);
    }

private:
    TSearchRunner& FRunner;
    std::shared_ptr<TTask> FTask;
    std::vector<TItemRecord> FBatch;
    QElapsedTimer FSince;
};

TSearchRunner::TSearchRunner(QObject* parent) : QObject(parent) {
    // The cancelled search may still be winding down while the next one starts.
    FPool.setMaxThreadCount(2);
}

TSearchRunner::~TSearchRunner() {
    Cancel();
    // A search waiting for the window wakes up cancelled; what it still posts is dropped with this object.
    FPool.waitForDone();
}

void TSearchRunner::Start(TWork work, TFound found, TDone done) {
    Cancel();
    auto task = std::make_shared<TTask>();
    task->Found = std::move(found);
    task->Done = std::move(done);
    FCurrent = task;
    FPool.start([this, task, work = std::move(work)] {
        TBatchSink sink(*this, task);
        const TSearchOutcome outcome = work(sink);
        sink.Flush();
        QMetaObject::invokeMethod(this, [this, task, outcome] { Finish(task, outcome); }, Qt::QueuedConnection);
    });
}

void TSearchRunner::Cancel() {
    if (!FCurrent) return;
    FCurrent->Cancel();
    FCurrent.reset();
}

void TSearchRunner::Deliver(const std::shared_ptr<TTask>& task, std::vector<TItemRecord> batch) {
    {
        std::lock_guard<std::mutex> lock(task->Mutex);
        --task->OnTheirWay;
    }
    task->Taken.notify_all();
    if (task == FCurrent && !task->Cancelled) task->Found(batch);
}

void TSearchRunner::Finish(const std::shared_ptr<TTask>& task, const TSearchOutcome& outcome) {
    if (task != FCurrent || task->Cancelled) return;
    FCurrent.reset();
    // The callback may start the next search.
    task->Done(outcome);
}

}  // namespace qv
