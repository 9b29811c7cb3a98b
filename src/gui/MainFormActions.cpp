// The main window's actions that only look at the backup: "Check backup" reads the selected files
// (or everything below the selected folder) as a restore would; "Preview" shows what Start would do
// with every file; "Versions…" lists the copies of one file across the backup sets and restores the
// chosen one. The first two are runs of the engine like a restore, with the status panel and Stop;
// none of them writes anything.
#include <QAction>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

#include "gui/MainForm.h"
#include "gui/PreviewDialog.h"
#include "gui/QtText.h"
#include "gui/RunController.h"
#include "gui/VersionsDialog.h"

namespace qv {

void TMainForm::SetActionsEnabled(bool enabled) {
    btCheck->setEnabled(enabled);
    btPreview->setEnabled(enabled);
    itmVersions->setEnabled(enabled);
}

void TMainForm::StartRun(TRunKind kind, const TRunOptions& options) {
    if (FRun->InRun()) return;
    SetStartCaption(false);
    SetActionsEnabled(false);
    btOpenTarget->hide();
    // The target of a restore is the field's text.
    if (kind == TRunKind::rkRestore && options.Target != FTarget) FTarget = options.Target;
    FRunTolerance = options.DeltaTime;
    FRun->Start(options, Ss(windowTitle()), FTarget, kind);
}

void TMainForm::btCheckClick() {
    TRunOptions options = CollectRunOptions();
    // The files chosen in the list when mode Files shows some, else the whole selected folder.
    const bool files = pcSource->currentIndex() == 0 && !options.Files.empty();
    options.Mode = TRestoreMode::rmFiles;
    if (!files) {
        options.Files.clear();
        if (!options.Folder.empty()) options.Files.push_back(options.Folder);
    }
    StartRun(TRunKind::rkVerify, options);
}

void TMainForm::btPreviewClick() { StartRun(TRunKind::rkPlan, CollectRunOptions()); }

void TMainForm::RunPlan(const std::vector<TItemRecord>& items, const TRunSummary& summary) {
    TPreviewDialog dialog(this);
    dialog.SetPlan(items, summary, FRunTolerance);
    dialog.exec();
}

void TMainForm::itmVersionsClick() {
    if (FRun->InRun()) return;
    QTreeView* list = FileList();
    const QModelIndex current = list->currentIndex();
    if (!current.isValid()) return;
    const QString file = SourcePathOfRow(current.row());
    if (file.isEmpty()) return;
    TVersionsDialog dialog(file, this);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenSource().isEmpty()) return;
    // The chosen copy is restored like a file chosen in the list.
    TRunOptions options = CollectRunOptions();
    options.Mode = TRestoreMode::rmFiles;
    options.Files = {Ss(dialog.ChosenSource())};
    StartRun(TRunKind::rkRestore, options);
}

}  // namespace qv
