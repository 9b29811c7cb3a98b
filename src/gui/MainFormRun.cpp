// The main window's side of a run: Start/Stop, Pause/Continue, the status panel, and the
// questions and notices of the run at the Start button.
#include <QCloseEvent>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include "core/DisplayText.h"
#include "core/FileSystem.h"
#include "core/Translate.h"
#include "gui/MainWindowTexts.h"
#include "gui/WindowExtraTexts.h"
#include "gui/Accelerators.h"
#include "gui/DetailInfoDialog.h"
#include "gui/Glyphs.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "gui/PasswordDialog.h"
#include "gui/Placement.h"
#include "gui/QtText.h"
#include "gui/RunController.h"

namespace qv {

bool TMainForm::InRun() const { return FRun->InRun(); }

QPoint TMainForm::AtStartButton() const { return BottomRightOf(*btRestore); }

// The caption is only display: btRestoreClick decides by FRun->InRun() what a click does. After
// Stop the button already reads Start while the run is still ending.
void TMainForm::SetStartCaption(bool start) {
    SetCaptionWithAccelerator(*this, *btRestore, Qs(Translate(start ? texts::mainwindow::kStart : texts::mainwindow::kStop)));
    btRestore->setIcon(GlyphIcon(start ? TGlyph::Start : TGlyph::Stop));
}

// Brings Pause back to its unpaused look, whatever state it was left in, and enables it only for a
// running run. The accessible name is copied from the tool tip, so the tool tip has to be set
// first.
void TMainForm::SetRunning(bool running) {
    FPaused = false;
    btPause->setIcon(GlyphIcon(TGlyph::Pause));
    btPause->setToolTip(Qs(Translate(texts::mainwindow::kPause)));
    btPause->setAccessibleName(btPause->toolTip());
    btPause->setEnabled(running);
}

// One button for both directions: with a run active it asks the engine to stop, otherwise it
// starts a restore with the options as the controls show them now.
void TMainForm::btRestoreClick() {
    if (FRun->InRun()) {
        // Stop: the run ends at its next wait; until then no new run can start.
        if (FStopping) return;
        // FStopping stays set until RunEnded clears it. Meanwhile a second Stop and any Pause
        // click are ignored, and RunStatus keeps Pause disabled.
        FStopping = true;
        FRun->Stop();
        SetStartCaption(true);
        SetRunning(false);
        btRestore->setEnabled(false);
        return;
    }
    StartRun(TRunKind::rkRestore, CollectRunOptions());
}

void TMainForm::btPauseClick() {
    if (!FRun->InRun() || FStopping) return;
    FPaused = !FPaused;
    // The run clock goes on during a pause; the paused spans are recorded and taken off later.
    // Paused at 10000 ms and continued at 25000 ms, FPausedMs grows by 15000, so at 40000 ms the
    // run counts as 25 seconds long. FPausedSince is -1 when no pause is open.
    if (FRunClock.isValid()) {
        if (FPaused) {
            FPausedSince = FRunClock.elapsed();
        } else if (FPausedSince >= 0) {
            FPausedMs += FRunClock.elapsed() - FPausedSince;
            FPausedSince = -1;
        }
    }
    btPause->setIcon(GlyphIcon(FPaused ? TGlyph::Continue : TGlyph::Pause));
    btPause->setToolTip(Qs(Translate(FPaused ? texts::mainwindow::kContinue : texts::mainwindow::kPause)));
    btPause->setAccessibleName(btPause->toolTip());
    FRun->SetPaused(FPaused);
}

// Changes made in mid-run are handed to the engine at once. With no run there is nothing to do,
// since btRestoreClick collects the options afresh.
void TMainForm::OptionsChanged() {
    if (FRun->InRun()) FRun->UpdateLiveOptions(CollectRunOptions());
}

void TMainForm::RunStatus(bool shown) {
    if (shown) {
        // The remembered file has to go together with the label's text: RunDisplay writes the
        // label only when the file differs from FFileShown, so a run beginning with the last run's
        // file would otherwise leave it blank.
        FFileShown.clear();
        FDisplay = TRunDisplay{};
        laFile->clear();
        laProgress->clear();
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        FRunClock.start();
        FPausedMs = 0;
        // A run that is already paused when the panel appears has its pause counted from the
        // clock's zero, so the wait before Continue does not lower the rate.
        FPausedSince = FPaused ? 0 : -1;
        FProgressTick->start();
    } else {
        FProgressTick->stop();
    }
    pnStatus->setVisible(shown);
    btPause->setEnabled(shown && !FStopping);
}

namespace {

QString Duration(double seconds) {
    // Rounded to whole seconds before the split, so 59.6 gives 1:00 and not 0:60. From an hour on
    // the hours come first: 3725 gives 1:02:05.
    const qint64 s = static_cast<qint64>(seconds + 0.5);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Works only from the stored FDisplay and the clock, so it can be called again between two reports
// of the engine. The text stays empty until an item or some bytes are done, as there is no rate to
// show before that.
void TMainForm::ShowProgressText() {
    const TRunDisplay& d = FDisplay;
    if (!FRunClock.isValid() || (d.ItemsDone == 0 && d.BytesDone == 0)) {
        laProgress->clear();
        return;
    }
    // Time while paused counts for nothing.
    qint64 pausedMs = FPausedMs;
    // An open pause grows as fast as the clock does, so the seconds, and with them the rate, stand
    // still while paused.
    if (FPausedSince >= 0) pausedMs += FRunClock.elapsed() - FPausedSince;
    // At least a millisecond, because the rate divides by it.
    const double seconds = std::max(0.001, static_cast<double>(FRunClock.elapsed() - pausedMs) / 1000.0);
    const double rate = static_cast<double>(d.BytesDone) / seconds;
    const std::string done = FormatSize(d.BytesDone);
    const std::string perSecond = FormatSize(static_cast<int64_t>(rate));
    std::string text;
    // Without a total there is nothing to measure the rest against: only the count, the size and
    // the rate are shown.
    if (d.ItemsTotal == 0) {
        text = FormatText(Translate(texts::window::kRunDone), d.ItemsDone, done, perSecond);
    } else {
        // The item being restored by its bytes when it knows them; the items after it by the time
        // an item has taken so far.
        const unsigned remaining = d.ItemsTotal > d.ItemsDone ? d.ItemsTotal - d.ItemsDone : 0;
        // -1 stands for no estimate and selects the text without a remaining time.
        double left = -1;
        unsigned after = remaining;
        double current = 0;
        // Example: 4 of 10 items and 20,000,000 bytes done in 20 seconds, the current item at
        // 2,000,000 of 5,000,000 bytes. The rate is 1,000,000 per second, so the current item
        // needs 3 seconds; the 5 after it take 20 / 4 = 5 seconds each, which makes 28 seconds
        // left.
        if (remaining > 0 && d.ItemTotal > 0 && rate > 0) {
            current = static_cast<double>(d.ItemTotal - d.ItemDone) / rate;
            after = remaining - 1;
        }
        // Items still to come need at least one finished item for their average. The last item can
        // do without one when its size is known; the divisor is then held at 1, as ItemsDone may
        // be 0.
        if (remaining > 0 && (after == 0 ? d.ItemTotal > 0 : d.ItemsDone > 0))
            left = current + static_cast<double>(after) * (seconds / std::max(1u, d.ItemsDone));
        text = left >= 0 ? FormatText(Translate(texts::window::kRunDoneLeft), d.ItemsDone, d.ItemsTotal, done, perSecond,
                                      Ss(Duration(left)))
                         : FormatText(Translate(texts::window::kRunDoneOf), d.ItemsDone, d.ItemsTotal, done, perSecond);
    }
    laProgress->setText(Qs(text));
}

// The path is shortened to the width of the progress bar, with 50 pixels as the least, and
// measured in the label's own font. The tool tip keeps the full path.
void TMainForm::ShowFileText() {
    const QFontMetrics metrics(laFile->font());
    const TTextWidth measure = [&](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    laFile->setText(Qs(ShortenPathToWidth(FFileShown, measure, std::max(ProgressBar->width(), 50))));
    laFile->setToolTip(Qs(FFileShown));
}

void TMainForm::RunDisplay(const TRunDisplay& display) {
    // Stored first, because ShowProgressText reads FDisplay and not the parameter.
    FDisplay = display;
    ShowProgressText();
    if (display.File != FFileShown) {
        FFileShown = display.File;
        ShowFileText();
    }
    if (display.Busy) {
        // An empty range makes Qt show the moving busy indicator instead of a percentage.
        ProgressBar->setRange(0, 0);
    } else {
        // The range has to be back before the value is set: QProgressBar ignores a value outside
        // its range, and after a busy phase that range is 0 to 0.
        ProgressBar->setRange(0, 100);
        // A count beyond the total shows a full bar.
        ProgressBar->setValue(std::clamp(display.Position, 0, 100));
    }
}

// Yes is the preselected button; every result other than Yes counts as a refusal.
bool TMainForm::RunConfirm(const QString& message) { return ConfirmAt(AtStartButton(), message, QMessageBox::Yes); }

void TMainForm::RunError(const QString& message, TBoxPlace place) {
    if (place == TBoxPlace::bpAtButton) ErrorAt(AtStartButton(), message);
    else ErrorBox(message);
}

// The dialog's Yes means to skip, and any result besides OK and Yes cancels. InputPassword also
// fills in encMode, which is not used here.
TPasswordResult TMainForm::RunAskPassword(const QString& title, const QString& prompt, TSecretBytes& password) {
    int encMode = 0;
    switch (InputPassword(title, prompt, true, false, password, encMode)) {
        case mrOk:
            return TPasswordResult::prOK;
        case mrYes:
            return TPasswordResult::prSkip;
        default:
            return TPasswordResult::prCancel;
    }
}

void TMainForm::RunSummary(const QString& title, const QString& info, TSummaryIcon icon, const QStringList& details) {
    // A message without details fits the plain box. Errors go to the detail dialog even when their
    // list is empty.
    if (icon == TSummaryIcon::siInfo && details.isEmpty()) {
        InfoAt(AtStartButton(), info);
        return;
    }
    ShowDetailInfo(AtStartButton(), title, info, icon == TSummaryIcon::siError ? TInfoIcon::iiError : TInfoIcon::iiInfo,
                   details);
}

// The controls are put back before the error box opens, since that box waits for the user while
// the window should already show that the run is over. RunFinished and a postponed close follow
// only after the box is gone.
void TMainForm::RunEnded(const TRunOutcome& outcome, const QString& failure) {
    FStopping = false;
    SetStartCaption(true);
    SetRunning(false);
    btRestore->setEnabled(true);
    SetActionsEnabled(true);
    pnStatus->hide();
    if (!failure.isEmpty()) ErrorBox(failure);
    // After a run that wrote into the target: a way to look at what came back.
    btOpenTarget->setVisible(outcome.Kind == TRunKind::rkRestore && outcome.Started && !FTarget.empty() &&
                             LongDirectoryExists(FTarget, true));
    emit RunFinished();
    // Carries out the close that closeEvent put off; close() passes through closeEvent again,
    // which saves the settings once no run is active.
    if (FCloseAfterRun) close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FRun->InRun()) {
        // The window can't go while the engine works for it: the wish to close is remembered, the
        // run is asked to stop and the event refused. RunEnded then closes the window.
        FCloseAfterRun = true;
        if (!FStopping) btRestoreClick();
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

}  // namespace qv
