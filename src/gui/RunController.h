#pragma once
// Runs the restore job on a thread of its own for the window: one run at a time, Stop and Pause
// handed to the job, the run's questions answered on the window thread (see WindowFrontend.h).
// Every call here is made on the window thread.
#include <QObject>

#include <memory>
#include <string>
#include <thread>

#include "gui/RunOptions.h"
#include "gui/RunWindow.h"

namespace qv {

class TRestoreJob;
class TWindowFrontend;

class TRunController final : public QObject {
    Q_OBJECT
public:
    explicit TRunController(TRunWindow& window, QObject* parent = nullptr);
    // Stops a running run, ends its open question, and waits for its thread.
    ~TRunController() override;

    // Starts a run with these options; `caption` titles its password prompts and summary, `target`
    // is the target of the last run (the job compares the target text with it). False while a run
    // (also a stopped one that has not ended yet) is in progress. The run ends with RunEnded.
    // `kind`: a restore, or a run that only looks (a check, a preview), see TRunKind.
    bool Start(const TRunOptions& options, const std::string& caption, const std::string& target,
               TRunKind kind = TRunKind::rkRestore);
    // Stop and Pause/Continue reach the job at its next wait (within its pump slice).
    void Stop();
    void SetPaused(bool paused);
    // The overwrite rules, unpacking and tolerance as the window shows them now.
    void UpdateLiveOptions(const TRunOptions& options);
    bool InRun() const { return FThread.joinable(); }

private:
    void Finished(const TRunOutcome& outcome, const QString& failure);

    TRunWindow& FWindow;
    std::unique_ptr<TWindowFrontend> FFrontend;
    std::unique_ptr<TRestoreJob> FJob;
    std::thread FThread;
};

}  // namespace qv
