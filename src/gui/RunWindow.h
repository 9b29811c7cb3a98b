#pragma once
// What a run needs from the window, called on the window thread: show the status of the run, ask
// and tell the user. The main window implements it; the run controller calls it on behalf of the
// engine's thread.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "restore/Frontend.h"
#include "restore/RestoreJob.h"
#include "restore/SecretBytes.h"

namespace qv {

// The status panel's content, as the engine last reported it.
struct TRunDisplay {
    std::string File;     // the file being restored (full path, member name or "Searching for files")
    int Position = 0;     // 0..100
    bool Busy = false;    // endless busy display instead of the bar
    // Counted from the run's item records and byte reports.
    unsigned ItemsDone = 0;       // items ended, whatever happened to them
    unsigned Restored = 0;        // of them restored
    unsigned ItemsTotal = 0;      // items the run will take up; 0 when not known (mode Directory)
    int64_t BytesDone = 0;        // bytes of the restored items and of the item being restored
    int64_t ItemDone = 0;         // bytes of the item being restored: done and total (-1 unknown)
    int64_t ItemTotal = -1;
};

class TRunWindow {
public:
    virtual ~TRunWindow() = default;
    // The status panel shown (the run is active; Pause may be pressed) or hidden.
    virtual void RunStatus(bool shown) = 0;
    virtual void RunDisplay(const TRunDisplay& display) = 0;
    // Yes/No question (default Yes) at the Start button; true for Yes.
    virtual bool RunConfirm(const QString& message) = 0;
    virtual void RunError(const QString& message, TBoxPlace place) = 0;
    // On OK the typed text (UTF-8) goes to `password`; otherwise it stays untouched.
    virtual TPasswordResult RunAskPassword(const QString& title, const QString& prompt, TSecretBytes& password) = 0;
    // Without errors an information box with `info` alone; with errors the information dialog.
    virtual void RunSummary(const QString& title, const QString& info, TSummaryIcon icon, const QStringList& details) = 0;
    // The end of a plan (a preview): its records in the order they ended, and its summary, instead
    // of the summary box.
    virtual void RunPlan(const std::vector<TItemRecord>& items, const TRunSummary& summary) = 0;
    // The run has ended (its thread is gone). `failure` is the text of an unexpected error that ended it.
    virtual void RunEnded(const TRunOutcome& outcome, const QString& failure) = 0;
};

}  // namespace qv
