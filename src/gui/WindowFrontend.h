#pragma once
// The engine's user as the engine's thread sees it (the restore job runs on a thread of its own, so
// that listing, scanning and deriving keys never hold up the window):
// - reads come from the options the window handed over at the start; those the engine reads for
//   every file (overwrite rules, unpacking, tolerance) follow the window's controls while it runs;
// - reports go into a display that the window shows when it gets to it (a hand-off of at most one
//   pending update, so a fast run cannot flood the window);
// - questions are asked on the window thread while the engine's thread waits for the answer, as a
//   job asks its user in a job/query design; when the window goes, every open question ends as No
//   or Cancel;
// - Stop and Pause pressed in the window reach the job inside Pump(), on the engine's thread, the
//   only place the job takes them.
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "gui/RunOptions.h"
#include "gui/RunWindow.h"
#include "restore/Frontend.h"

namespace qv {

class TRestoreJob;

class TWindowFrontend final : public TRestoreFrontend {
public:
    // `windowSide` lives on the window thread: the questions and updates run there, in its context.
    TWindowFrontend(QObject& windowSide, TRunWindow& window);

    // ---- window thread ----
    void SetJob(TRestoreJob* job) { FJob = job; }
    // The options of the coming run.
    void SetOptions(const TRunOptions& options);
    // The options the engine reads for every file, as the controls show them now.
    void UpdateLiveOptions(const TRunOptions& options);
    void RequestStop() { FStopWanted = true; }
    void RequestPause(bool paused) { FPauseWanted = paused; }
    // Ends every open question (and every later one) with No or Cancel.
    void Abort();
    // A new run of `kind` (after SetOptions): questions are asked again, no Stop or Pause is
    // pending, the display starts empty. A plan keeps its records for the window.
    void Reset(TRunKind kind);
    // Shows the newest display (called from the hand-off).
    void FlushDisplay();

    // ---- engine thread (TRestoreFrontend) ----
    TRestoreMode RestoreMode() override;
    std::string TargetText() override;
    TOverwriteMode OverwriteMode() override;
    bool OverwriteProtected() override;
    bool UnpackGzip() override;
    TCalendarDay ReferenceDate() override;
    std::string SetMask() override;
    std::string DriveMask() override;
    std::string SelectedFolder() override;
    std::vector<std::string> SelectedFiles() override;
    int32_t DeltaTime() override;
    bool DstIgnore() override;
    void ShowFile(const std::string& path) override;
    void ShowProgress(int position) override;
    void ShowBytes(int64_t done, int64_t total) override;
    void ShowBusy(bool busy) override;
    void ShowStatus(bool shown) override;
    void ItemDone(const TItemRecord& item) override;
    bool Confirm(const TMessage& question) override;
    void Error(const TMessage& message, TBoxPlace place) override;
    TPasswordAnswer AskPassword(const TPasswordQuestion& question, TSecretBytes& password) override;
    void ShowSummary(const TRunSummary& summary) override;
    void Pump() override;

private:
    // Runs `ask` on the window thread and waits for it; false (and `ask` dropped) when aborted.
    bool AskWindow(std::function<void()> ask);
    void DisplayChanged();
    template <typename T>
    T Read(T TRunOptions::*member);

    QObject& FWindowSide;
    TRunWindow& FWindow;
    TRestoreJob* FJob = nullptr;

    std::mutex FMutex;               // guards the options, the display and the questions' state
    std::condition_variable FAnswered;
    TRunOptions FOptions;
    TRunDisplay FDisplay;
    bool FDisplayPosted = false;
    TRunKind FKind = TRunKind::rkRestore;
    std::vector<TItemRecord> FPlanItems;  // a plan's records, on the engine thread only
    bool FAborted = false;
    uint64_t FQuestionsAnswered = 0;

    std::atomic<bool> FStopWanted{false};
    std::atomic<bool> FPauseWanted{false};
};

}  // namespace qv
