/*
 * Connects a run on the engine's thread with the window thread. The options and the display share
 * one mutex: each getter copies one option out, and reports change the display and queue at most
 * one update, which copies it and shows it unlocked. Questions go through AskWindow, which queues
 * a closure for the window thread and blocks the engine's thread until that closure has run or
 * Abort is called. Stop and Pause are atomic flags that reach the job in Pump. SetOptions has to
 * come before Reset, which counts the selected files from the stored options.
 */
#include "gui/WindowFrontend.h"

#include <memory>

#include "gui/QtText.h"
#include "restore/RestoreJob.h"

namespace qv {

// The window and this object must outlive the queued closures, which capture `this`; Qt discards
// those still waiting only when `windowSide` is destroyed.
TWindowFrontend::TWindowFrontend(QObject& windowSide, TRunWindow& window) : FWindowSide(windowSide), FWindow(window) {}

// ---- window thread ----

void TWindowFrontend::SetOptions(const TRunOptions& options) {
    std::lock_guard<std::mutex> lock(FMutex);
    FOptions = options;
}

void TWindowFrontend::UpdateLiveOptions(const TRunOptions& options) {
    std::lock_guard<std::mutex> lock(FMutex);
    // Only these five fields may change during a run. Mode, target, day, masks and selection stay
    // as SetOptions left them, so the run keeps its scope.
    FOptions.Overwrite = options.Overwrite;
    FOptions.Protected = options.Protected;
    FOptions.Unpack = options.Unpack;
    FOptions.DeltaTime = options.DeltaTime;
    FOptions.DstIgnore = options.DstIgnore;
}

void TWindowFrontend::Abort() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Set under the mutex, so that a waiting question cannot test the flag and then miss the
        // wake-up that follows.
        FAborted = true;
    }
    FAnswered.notify_all();
}

void TWindowFrontend::Reset(TRunKind kind) {
    std::lock_guard<std::mutex> lock(FMutex);
    FAborted = false;
    FKind = kind;
    FPlanItems.clear();
    // FDisplayPosted is left as it is: an update still on its way will show this new display, and
    // clearing the flag would let a second one be queued.
    FDisplay = TRunDisplay{};
    // Each selected file is one item (a check may take folders: it counts what it finds); the other
    // modes learn their count later, or never.
    FDisplay.ItemsTotal = FOptions.Mode == TRestoreMode::rmFiles && kind != TRunKind::rkVerify
                              ? static_cast<unsigned>(FOptions.Files.size())
                              : 0;
    FStopWanted = false;
    FPauseWanted = false;
}

void TWindowFrontend::FlushDisplay() {
    TRunDisplay shown;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Cleared under the same lock as the copy, so a change made after the copy queues an
        // update of its own and none is lost.
        FDisplayPosted = false;
        shown = FDisplay;
    }
    // Called without the lock, so that painting does not hold up the engine's reports.
    FWindow.RunDisplay(shown);
}

// ---- engine thread: reads ----

template <typename T>
T TWindowFrontend::Read(T TRunOptions::*member) {
    std::lock_guard<std::mutex> lock(FMutex);
    // Returns a copy made under the lock; a reference to a string or list could change while the
    // engine reads it.
    return FOptions.*member;
}

TRestoreMode TWindowFrontend::RestoreMode() { return Read(&TRunOptions::Mode); }
std::string TWindowFrontend::TargetText() { return Read(&TRunOptions::Target); }
TOverwriteMode TWindowFrontend::OverwriteMode() { return Read(&TRunOptions::Overwrite); }
bool TWindowFrontend::OverwriteProtected() { return Read(&TRunOptions::Protected); }
bool TWindowFrontend::UnpackGzip() { return Read(&TRunOptions::Unpack); }
TCalendarDay TWindowFrontend::ReferenceDate() { return Read(&TRunOptions::Day); }
std::string TWindowFrontend::SetMask() { return Read(&TRunOptions::SetMask); }
std::string TWindowFrontend::DriveMask() { return Read(&TRunOptions::DriveMask); }
std::string TWindowFrontend::SelectedFolder() { return Read(&TRunOptions::Folder); }
std::vector<std::string> TWindowFrontend::SelectedFiles() { return Read(&TRunOptions::Files); }
int32_t TWindowFrontend::DeltaTime() { return Read(&TRunOptions::DeltaTime); }
bool TWindowFrontend::DstIgnore() { return Read(&TRunOptions::DstIgnore); }

// ---- engine thread: reports ----

void TWindowFrontend::DisplayChanged() {
    // Under FMutex. One update at a time is on its way; it shows whatever is newest when it arrives.
    if (FDisplayPosted) return;
    FDisplayPosted = true;
    QMetaObject::invokeMethod(&FWindowSide, [this] { FlushDisplay(); }, Qt::QueuedConnection);
}

void TWindowFrontend::ShowFile(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FDisplay.File = path;
        DisplayChanged();
    }
    // A run of small files may finish each before the engine pumps.
    Pump();
}

void TWindowFrontend::ShowProgress(int position) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // An unchanged position queues nothing and also skips Pump.
        if (FDisplay.Position == position) return;
        FDisplay.Position = position;
        DisplayChanged();
    }
    Pump();
}

void TWindowFrontend::ShowBytes(int64_t done, int64_t total) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // `done` is the running count of the current item, so only the difference is added: after
        // 100, a report of 250 adds 150. A count that falls back takes bytes off again.
        FDisplay.BytesDone += done - FDisplay.ItemDone;
        FDisplay.ItemDone = done;
        FDisplay.ItemTotal = total;
        DisplayChanged();
    }
    Pump();
}

// Replaces the item's provisional bytes by its final size. With 1000 bytes shown, 300 of them from
// this item, a restored item of size 500 gives 1200, while a failed one gives 700.
void TWindowFrontend::ItemDone(const TItemRecord& item) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FKind == TRunKind::rkPlan) FPlanItems.push_back(item);
    ++FDisplay.ItemsDone;
    // The bytes of the item's blocks count only when it came back.
    FDisplay.BytesDone -= FDisplay.ItemDone;
    if (item.State == TItemState::isRestored) {
        ++FDisplay.Restored;
        if (item.Size > 0) FDisplay.BytesDone += item.Size;
    }
    FDisplay.ItemDone = 0;
    FDisplay.ItemTotal = -1;
    DisplayChanged();
}

void TWindowFrontend::ShowBusy(bool busy) {
    std::lock_guard<std::mutex> lock(FMutex);
    FDisplay.Busy = busy;
    DisplayChanged();
}

void TWindowFrontend::ShowStatus(bool shown) {
    // Unlike display updates, these calls are not merged: each one is queued with its own value.
    QMetaObject::invokeMethod(&FWindowSide, [this, shown] { FWindow.RunStatus(shown); }, Qt::QueuedConnection);
}

// ---- engine thread: questions ----

bool TWindowFrontend::AskWindow(std::function<void()> ask) {
    // The question's own state outlives both sides: the answer may come after an abort.
    struct TQuestion {
        bool Done = false;
    };
    auto question = std::make_shared<TQuestion>();
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FAborted) return false;
    }
    QMetaObject::invokeMethod(
        &FWindowSide,
        [this, question, ask = std::move(ask)] {
            {
                std::lock_guard<std::mutex> lock(FMutex);
                // A question that was still queued when the abort came is dropped without being
                // shown.
                if (FAborted) return;
            }
            // Runs unlocked: a dialog opened here may process events such as FlushDisplay, which
            // take the same mutex.
            ask();
            {
                std::lock_guard<std::mutex> lock(FMutex);
                question->Done = true;
            }
            FAnswered.notify_all();
        },
        Qt::QueuedConnection);
    // Must not be reached on the window thread, which would then wait for a closure that only its
    // own event loop can run.
    std::unique_lock<std::mutex> lock(FMutex);
    FAnswered.wait(lock, [&] { return question->Done || FAborted; });
    // After an abort this can return false while `ask` is still running. Closures therefore keep
    // their results in shared state and never refer to the caller's locals.
    return question->Done;
}

bool TWindowFrontend::Confirm(const TMessage& question) {
    // This question brings the number of items, so the display has its total before the user
    // answers.
    if (question.Id == TMessageId::miStartSchedule) {
        std::lock_guard<std::mutex> lock(FMutex);
        FDisplay.ItemsTotal = static_cast<unsigned>(question.Count);
    }
    auto yes = std::make_shared<bool>(false);
    const QString text = QsLines(question.Text);
    if (!AskWindow([this, yes, text] { *yes = FWindow.RunConfirm(text); })) return false;
    return *yes;
}

void TWindowFrontend::Error(const TMessage& message, TBoxPlace place) {
    const QString text = QsLines(message.Text);
    // The result is ignored: the engine goes on whether the message was shown or dropped.
    AskWindow([this, text, place] { FWindow.RunError(text, place); });
}

TPasswordAnswer TWindowFrontend::AskPassword(const TPasswordQuestion& question, TSecretBytes& password) {
    struct TReply {
        TPasswordResult Result = TPasswordResult::prCancel;
        TSecretBytes Password;
    };
    auto reply = std::make_shared<TReply>();
    const QString title = Qs(question.Title);
    const QString prompt = QsLines(question.Prompt);
    TPasswordAnswer answer;
    if (!AskWindow([this, reply, title, prompt] {
            reply->Result = FWindow.RunAskPassword(title, prompt, reply->Password);
        }))
        return answer;  // Cancel: the window is going
    answer.Result = reply->Result;
    // The caller's password is left untouched unless the answer was OK.
    if (reply->Result == TPasswordResult::prOK) password = reply->Password;
    return answer;
}

void TWindowFrontend::ShowSummary(const TRunSummary& summary) {
    if (summary.Kind == TRunKind::rkPlan) {
        // The plan is shown whole, as a table; the records go with it.
        auto items = std::make_shared<std::vector<TItemRecord>>();
        {
            std::lock_guard<std::mutex> lock(FMutex);
            // Takes the records without copying them and leaves the list empty. The closure shares
            // ownership, so they survive an abort.
            items->swap(FPlanItems);
        }
        AskWindow([this, items, summary] { FWindow.RunPlan(*items, summary); });
        return;
    }
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(summary.Details.size()));
    for (const std::string& d : summary.Details) lines.push_back(Qs(d));
    const QString title = Qs(summary.Title);
    const QString info = QsLines(summary.Info);
    const TSummaryIcon icon = summary.Icon;
    AskWindow([this, title, info, icon, lines] { FWindow.RunSummary(title, info, icon, lines); });
}

// ---- engine thread: the window's requests ----

void TWindowFrontend::Pump() {
    if (FJob == nullptr) return;
    // Taking and clearing the flag in one step makes one request call Stop once.
    if (FStopWanted.exchange(false)) FJob->Stop();
    const bool pause = FPauseWanted.load();
    // The wanted state is compared with the job's own on each call. A pause requested while the
    // job is not restoring stays pending and takes effect at a later Pump.
    if (pause && !FJob->Paused() && FJob->Restoring()) FJob->Pause();
    else if (!pause && FJob->Paused()) FJob->Continue();
}

}  // namespace qv
