/*
 * Carries a run across two threads: Start launches the job, and the end comes back to the window
 * thread as a queued call to Finished, which joins the thread and tells the window. FThread being
 * joinable is the mark of a run in progress.
 */
#include "gui/RunController.h"

#include <exception>

#include "gui/QtText.h"
#include "gui/WindowFrontend.h"
#include "restore/RestoreJob.h"

namespace qv {

TRunController::TRunController(TRunWindow& window, QObject* parent)
    : QObject(parent), FWindow(window), FFrontend(std::make_unique<TWindowFrontend>(*this, window)),
      FJob(std::make_unique<TRestoreJob>(*FFrontend)) {
    FFrontend->SetJob(FJob.get());
}

TRunController::~TRunController() {
    // Destroying a joinable std::thread ends the program. The run may be waiting for an answer
    // from this thread, which join() blocks, so stop and abort must come first.
    if (FThread.joinable()) {
        FFrontend->RequestStop();
        FFrontend->Abort();
        FThread.join();
    }
}

bool TRunController::Start(const TRunOptions& options, const std::string& caption, const std::string& target,
                           TRunKind kind) {
    if (FThread.joinable()) return false;
    FFrontend->SetOptions(options);
    FFrontend->Reset(kind);
    FJob->SetCaption(caption);
    FJob->SetTarget(target);
    FThread = std::thread([this, kind] {
        TRunOutcome outcome;
        QString failure;
        try {
            FJob->Start(kind);
        } catch (const std::exception& e) {
            // The run could not go on (out of memory, for one); the job is idle again.
            failure = QString::fromUtf8(e.what());
        }
        outcome = FJob->LastRun();
        QMetaObject::invokeMethod(
            this, [this, outcome, failure] { Finished(outcome, failure); }, Qt::QueuedConnection);
    });
    return true;
}

// Joining before RunEnded lets the window call Start from there; a thread still joinable would
// make it return false.
void TRunController::Finished(const TRunOutcome& outcome, const QString& failure) {
    // The thread has nothing left to do but return.
    if (FThread.joinable()) FThread.join();
    FWindow.RunEnded(outcome, failure);
}

void TRunController::Stop() { FFrontend->RequestStop(); }

void TRunController::SetPaused(bool paused) { FFrontend->RequestPause(paused); }

void TRunController::UpdateLiveOptions(const TRunOptions& options) { FFrontend->UpdateLiveOptions(options); }

}  // namespace qv
