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
#include <QToolButton>

#include "core/DisplayText.h"
#include "core/FileSystem.h"
#include "core/Translate.h"
#include "gui/MainWindowTexts.h"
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

void TMainForm::SetStartCaption(bool start) {
    SetCaptionWithAccelerator(*this, *btRestore, Qs(Translate(start ? texts::mainwindow::kStart : texts::mainwindow::kStop)));
    btRestore->setIcon(GlyphIcon(start ? TGlyph::Start : TGlyph::Stop));
}

void TMainForm::SetRunning(bool running) {
    FPaused = false;
    btPause->setIcon(GlyphIcon(TGlyph::Pause));
    btPause->setToolTip(Qs(Translate(texts::mainwindow::kPause)));
    btPause->setAccessibleName(btPause->toolTip());
    btPause->setEnabled(running);
}

void TMainForm::btRestoreClick() {
    if (FRun->InRun()) {
        // Stop: the run ends at its next wait; until then no new run can start.
        if (FStopping) return;
        FStopping = true;
        FRun->Stop();
        SetStartCaption(true);
        SetRunning(false);
        btRestore->setEnabled(false);
        return;
    }
    SetStartCaption(false);
    btOpenTarget->hide();
    const TRunOptions options = CollectRunOptions();
    // The target of this run is the field's text.
    if (options.Target != FTarget) FTarget = options.Target;
    FRun->Start(options, Ss(windowTitle()), FTarget);
}

void TMainForm::btPauseClick() {
    if (!FRun->InRun() || FStopping) return;
    FPaused = !FPaused;
    btPause->setIcon(GlyphIcon(FPaused ? TGlyph::Continue : TGlyph::Pause));
    btPause->setToolTip(Qs(Translate(FPaused ? texts::mainwindow::kContinue : texts::mainwindow::kPause)));
    btPause->setAccessibleName(btPause->toolTip());
    FRun->SetPaused(FPaused);
}

void TMainForm::OptionsChanged() {
    if (FRun->InRun()) FRun->UpdateLiveOptions(CollectRunOptions());
}

void TMainForm::RunStatus(bool shown) {
    if (shown) {
        FFileShown.clear();
        laFile->clear();
        laProgress->clear();
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
    }
    pnStatus->setVisible(shown);
    btPause->setEnabled(shown && !FStopping);
}

void TMainForm::ShowFileText() {
    const QFontMetrics metrics(laFile->font());
    const TTextWidth measure = [&](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    laFile->setText(Qs(ShortenPathToWidth(FFileShown, measure, std::max(ProgressBar->width(), 50))));
    laFile->setToolTip(Qs(FFileShown));
}

void TMainForm::RunDisplay(const TRunDisplay& display) {
    if (display.File != FFileShown) {
        FFileShown = display.File;
        ShowFileText();
    }
    if (display.Busy) {
        ProgressBar->setRange(0, 0);
    } else {
        ProgressBar->setRange(0, 100);
        // A count beyond the total shows a full bar.
        ProgressBar->setValue(std::clamp(display.Position, 0, 100));
    }
}

bool TMainForm::RunConfirm(const QString& message) { return ConfirmAt(AtStartButton(), message, QMessageBox::Yes); }

void TMainForm::RunInfo(const QString& message) { InfoAt(AtStartButton(), message); }

void TMainForm::RunError(const QString& message, TBoxPlace place) {
    if (place == TBoxPlace::bpAtButton) ErrorAt(AtStartButton(), message);
    else ErrorBox(message);
}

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
    ShowDetailInfo(AtStartButton(), title, info, icon == TSummaryIcon::siError ? TInfoIcon::iiError : TInfoIcon::iiInfo,
                   details);
}

void TMainForm::RunEnded(const TRunOutcome& outcome, const QString& failure) {
    FStopping = false;
    SetStartCaption(true);
    SetRunning(false);
    btRestore->setEnabled(true);
    pnStatus->hide();
    if (!failure.isEmpty()) ErrorBox(failure);
    // After a run that wrote into the target: a way to look at what came back.
    btOpenTarget->setVisible(outcome.Started && !FTarget.empty() && LongDirectoryExists(FTarget, true));
    emit RunFinished();
    if (FCloseAfterRun) close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FRun->InRun()) {
        FCloseAfterRun = true;
        if (!FStopping) btRestoreClick();
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

}  // namespace qv
