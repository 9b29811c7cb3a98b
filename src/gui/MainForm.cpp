/*
 * Builds the restore window and links its folder tree, file list and option controls to the code
 * that lists backups and runs restores. The constructor creates the services, then the controls,
 * then the signal connections, and leaves settings and dialogs to FormCreate; the first show event
 * applies the stored geometry and fills the fields. After that the tree's current folder drives
 * the view: a new one sets the file model's place and the path label and restarts a search that is
 * shown. CollectRunOptions gathers the controls' state into one TRunOptions, together with
 * FDeltaTime and FDstIgnore, which the time dialog changes.
 */
#include "gui/MainForm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLocale>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "core/DisplayText.h"
#include "core/SysInfo.h"
#include "core/Translate.h"
#include "gui/ActionTexts.h"
#include "gui/WindowExtraTexts.h"
#include "gui/MainWindowTexts.h"
#include "core/VersionInfo.h"
#include "gui/Accelerators.h"
#include "gui/BackupFileModel.h"
#include "gui/BackupTreeModel.h"
#include "gui/Glyphs.h"
#include "gui/ListingService.h"
#include "gui/MessageBoxes.h"
#include "gui/QtText.h"
#include "gui/RunController.h"
#include "gui/ShellDirDialog.h"
#include "gui/TimeCompareDialog.h"

namespace qv {

namespace {

QString Tr(const char* msgid) { return Qs(Translate(msgid)); }

// A path shortened to fit `width` pixels of `font`.
QString ShortenedPath(const QString& path, const QFont& font, int width) {
    // ShortenPathToWidth gets its widths from measure, which turns a piece of UTF-8 text back into
    // a QString and returns its pixel width in the given font.
    const QFontMetrics metrics(font);
    const TTextWidth measure = [&](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    // A panel narrower than the caller's margin gives a negative width, which counts as 0: 4 - 10
    // = -6 becomes 0.
    return Qs(ShortenPathToWidth(Ss(path), measure, std::max(width, 0)));
}

// The button shows an icon and no text, so the hint has to serve both as tooltip and as the name a
// screen reader speaks.
QToolButton* GlyphButton(QWidget* parent, const char* name, TGlyph glyph, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(GlyphIcon(glyph));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(false);
    return b;
}

}  // namespace

// The order matters: FLister has to exist before BuildControls, whose models take a reference to
// it; ConnectHandlers needs the finished widgets; FormCreate comes last and creates the two
// dialogs that handlers use on a click.
TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainForm"));
    FOpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // FDirDialog is read when the function is called, not here, where FormCreate has not created
    // it yet. The picker gets the start folder in dir and leaves its choice there; an empty result
    // means that nothing was chosen.
    FAskFolder = [this](QWidget*, const QString& title, const QString& start) {
        QString dir = start;
        return FDirDialog->Execute(title, true, true, QString(), dir) ? dir : QString();
    };
    FLister = std::make_unique<TListingService>();
    FRun = std::make_unique<TRunController>(static_cast<TRunWindow&>(*this));
    BuildControls();
    ConnectHandlers();
    FormCreate();
}

// Defined in this file because destroying the unique_ptr members needs the complete
// TListingService and TRunController. Members go before the QWidget base deletes the child
// objects, so FLister waits for its running listings while the models still exist.
TMainForm::~TMainForm() = default;

// ---- construction ----

void TMainForm::BuildControls() {
    // pnRight and its layout must exist before the parts that go into it. BuildTop, BuildPages and
    // BuildStatus just create their panels, which are placed here; BuildTargetAndOptions and
    // BuildButtons append their rows to the layout themselves, so calling them earlier would put
    // those rows above the pages.
    setWindowTitle(Tr(texts::mainwindow::kCaption));
    setWindowIcon(GlyphIcon(TGlyph::App));
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    BuildLeft();
    pnRight = new QWidget(Splitter);
    pnRight->setObjectName(QStringLiteral("pnRight"));
    auto* right = new QVBoxLayout(pnRight);
    right->setContentsMargins(6, 4, 8, 8);
    BuildTop();
    BuildPages();
    BuildStatus();
    right->addWidget(pnTop);
    right->addWidget(pcSource, 1);
    right->addWidget(pnStatus);
    BuildTargetAndOptions();
    BuildButtons();
    Splitter->addWidget(pnLeft);
    Splitter->addWidget(pnRight);
    // Added window width goes to the right side, while the tree keeps the width the user gave it.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);
    resize(kDesignWidth, kDesignHeight);
    Splitter->setSizes({kDesignSplit, kDesignWidth - kDesignSplit});

    // Keyboard: the controls in reading order.
    QWidget* order[] = {ShellTreeView, rbFiles, rbDirs, rbSched, btCheck, edSearch, cbSearchDates, dtpSearchFrom,
                        dtpSearchTo, ShellListView, lvSearchResults, dtpRest, edFilter, edDriveId, btPause, edTarget,
                        btDest, rbOverwriteAll, rbOverwriteOlder, rbOverwriteNone, btnTimeSettings, cbGZip,
                        cbProtected, btRestore, btPreview, btOpenTarget, btInfo, btQuit};
    // Chains neighbouring pairs, so 28 controls give 27 links. The list mixes controls of
    // different pages; Tab passes over the hidden ones. A control must have been created before
    // this point to be listed.
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    AddAccelerators(*this);
}

void TMainForm::BuildLeft() {
    pnLeft = new QWidget(Splitter);
    pnLeft->setObjectName(QStringLiteral("pnLeft"));
    // Parented to the window, not to the view, because a view does not own its model.
    FTreeModel = new TBackupTreeModel(*FLister, this);
    ShellTreeView = new QTreeView(pnLeft);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    ShellTreeView->setModel(FTreeModel);
    ShellTreeView->setHeaderHidden(true);
    // Lets the view take one row's height for the rest, which keeps large folders quick but
    // requires rows of equal height.
    ShellTreeView->setUniformRowHeights(true);
    // Deep folders and long names scroll sideways instead of being cut short.
    ShellTreeView->header()->setStretchLastSection(false);
    ShellTreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ShellTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    ShellTreeView->setAccessibleName(Tr(texts::window::kBackupFolders));
    pbListing = new QProgressBar(pnLeft);
    pbListing->setObjectName(QStringLiteral("pbListing"));
    // Minimum and maximum both 0 make Qt show a moving busy bar instead of a percentage.
    pbListing->setRange(0, 0);
    pbListing->setTextVisible(false);
    pbListing->setMaximumHeight(6);
    pbListing->setAccessibleName(Tr(texts::window::kReadingFolder));
    pbListing->hide();
    laListing = new QLabel(pnLeft);
    laListing->setObjectName(QStringLiteral("laListing"));
    laListing->setWordWrap(true);
    laListing->setTextFormat(Qt::PlainText);
    laListing->hide();
    auto* left = new QVBoxLayout(pnLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    left->addWidget(ShellTreeView, 1);
    left->addWidget(pbListing);
    left->addWidget(laListing);
}

void TMainForm::BuildTop() {
    pnTop = new QWidget(pnRight);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    gbRestore = new QGroupBox(Tr(texts::mainwindow::kGroupRestore), pnTop);
    gbRestore->setObjectName(QStringLiteral("gbRestore"));
    rbFiles = new QRadioButton(Tr(texts::mainwindow::kModeFiles), gbRestore);
    rbFiles->setObjectName(QStringLiteral("rbFiles"));
    // Checked before ConnectHandlers, so the default does not set off rbFilesClick. Radio buttons
    // under one parent exclude one another; the overwrite choices sit in their own group box and
    // form a separate set.
    rbFiles->setChecked(true);
    rbDirs = new QRadioButton(Tr(texts::mainwindow::kModeDirectory), gbRestore);
    rbDirs->setObjectName(QStringLiteral("rbDirs"));
    rbSched = new QRadioButton(Tr(texts::mainwindow::kModeSchedule), gbRestore);
    rbSched->setObjectName(QStringLiteral("rbSched"));
    auto* modes = new QHBoxLayout(gbRestore);
    modes->addWidget(rbFiles);
    modes->addWidget(rbDirs);
    modes->addWidget(rbSched);
    modes->addStretch();
    pnDir = new QWidget(pnTop);
    pnDir->setObjectName(QStringLiteral("pnDir"));
    laFolder = new QLabel(pnDir);
    laFolder->setObjectName(QStringLiteral("laFolder"));
    // A folder name that looks like markup has to appear as it is.
    laFolder->setTextFormat(Qt::PlainText);
    laFolder->setAccessibleName(Tr(texts::window::kSelectedFolder));
    btCheck = new QPushButton(GlyphIcon(TGlyph::Check), Qs(Translate(texts::actions::kCheckBackup)), pnDir);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    btCheck->setToolTip(Qs(Translate(texts::actions::kCheckHint)));
    auto* dir = new QHBoxLayout(pnDir);
    dir->setContentsMargins(2, 0, 0, 0);
    dir->addWidget(laFolder, 1);
    dir->addWidget(btCheck);
    auto* top = new QVBoxLayout(pnTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(gbRestore);
    top->addWidget(pnDir);
}

void TMainForm::BuildPages() {
    pcSource = new QStackedWidget(pnRight);
    pcSource->setObjectName(QStringLiteral("pcSource"));
    // Created without a parent because addWidget hands the pages to the stack. The order of adding
    // fixes the indices: 0 files, 1 directory, 2 schedule, which ShowModePage and the mode
    // handlers use as plain numbers.
    tsFiles = new QWidget;
    tsFiles->setObjectName(QStringLiteral("tsFiles"));
    tsDir = new QWidget;
    tsDir->setObjectName(QStringLiteral("tsDir"));
    tsSched = new QWidget;
    tsSched->setObjectName(QStringLiteral("tsSched"));
    pcSource->addWidget(tsFiles);
    pcSource->addWidget(tsDir);
    pcSource->addWidget(tsSched);

    FFileModel = new TBackupFileModel(*FLister, this);
    ShellListView = new QTreeView(tsFiles);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    ShellListView->setModel(FFileModel);
    ShellListView->setRootIsDecorated(false);
    ShellListView->setItemsExpandable(false);
    ShellListView->setUniformRowHeights(true);
    ShellListView->setAllColumnsShowFocus(true);
    ShellListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Turning sorting on sorts at once by the header's current column; the next call then sets the
    // name column, ascending, as the starting order.
    ShellListView->setSortingEnabled(true);
    ShellListView->sortByColumn(TBackupFileModel::colName, Qt::AscendingOrder);
    // The name column takes the spare width instead of the last one, so the widths set below keep
    // their size as the window grows.
    ShellListView->header()->setStretchLastSection(false);
    ShellListView->header()->setSectionResizeMode(TBackupFileModel::colName, QHeaderView::Stretch);
    {
        // Size and date fit their longest form and their heading in the font in use; the type gets
        // room for a short description. The user can still drag them.
        const QFontMetrics fm(ShellListView->font());
        const QFontMetrics hm(ShellListView->header()->font());
        // The margin is two letters M. If M is 10 pixels wide, pad is 20 and a heading gets 40
        // more than its text.
        const int pad = 2 * fm.horizontalAdvance(QLatin1Char('M'));
        auto heading = [&](int column) {
            return hm.horizontalAdvance(FFileModel->headerData(column, Qt::Horizontal).toString()) + 2 * pad;
        };
        // Day, month, hour and minute have two digits each here, so the sample is about as long as
        // a numeric date gets in the user's locale.
        const QString longestDate =
            QLocale().toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
        // The wider of heading and sample wins: a heading of 70 pixels against a sample of 90 + 20
        // gives 110.
        ShellListView->header()->resizeSection(
            TBackupFileModel::colSize, std::max(heading(TBackupFileModel::colSize),
                                                fm.horizontalAdvance(QStringLiteral("888.88 MB")) + pad));
        ShellListView->header()->resizeSection(
            TBackupFileModel::colType, std::max(heading(TBackupFileModel::colType), 12 * fm.averageCharWidth()));
        ShellListView->header()->resizeSection(
            TBackupFileModel::colDate,
            std::max(heading(TBackupFileModel::colDate), fm.horizontalAdvance(longestDate) + pad));
    }
    ShellListView->setAccessibleName(Tr(texts::window::kFilesOfFolder));
    BuildSearch(tsFiles);

    Label2 = new QLabel(Tr(texts::mainwindow::kDirectoryPage), tsDir);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    auto* dir = new QVBoxLayout(tsDir);
    dir->addWidget(Label2);
    dir->addStretch();

    Label3 = new QLabel(Tr(texts::mainwindow::kSchedulePage), tsSched);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label4 = new QLabel(Tr(texts::mainwindow::kDate), tsSched);
    Label4->setObjectName(QStringLiteral("Label4"));
    dtpRest = new QDateEdit(QDate::currentDate(), tsSched);
    dtpRest->setObjectName(QStringLiteral("dtpRest"));
    dtpRest->setCalendarPopup(true);
    // Through the buddy, an accelerator in the label's text moves the focus to the date field.
    Label4->setBuddy(dtpRest);
    laFilter = new QLabel(Tr(texts::mainwindow::kSetMask), tsSched);
    laFilter->setObjectName(QStringLiteral("edFilterLabel"));
    edFilter = new QLineEdit(QStringLiteral("*.*"), tsSched);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    laFilter->setBuddy(edFilter);
    Label7 = new QLabel(Tr(texts::mainwindow::kSetMaskExample), tsSched);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label5 = new QLabel(Tr(texts::mainwindow::kDriveMask), tsSched);
    Label5->setObjectName(QStringLiteral("Label5"));
    edDriveId = new QLineEdit(tsSched);
    edDriveId->setObjectName(QStringLiteral("edDriveId"));
    Label5->setBuddy(edDriveId);
    Label6 = new QLabel(Tr(texts::mainwindow::kDriveMaskExample), tsSched);
    Label6->setObjectName(QStringLiteral("Label6"));
    for (QLabel* hint : {Label7, Label6}) hint->setEnabled(false);  // shown greyed, as examples
    auto* grid = new QGridLayout;
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(dtpRest, 0, 1);
    grid->addWidget(laFilter, 1, 0, 1, 3);
    grid->addWidget(edFilter, 2, 0, 1, 2);
    grid->addWidget(Label7, 2, 2);
    grid->addWidget(Label5, 3, 0, 1, 3);
    grid->addWidget(edDriveId, 4, 0, 1, 2);
    grid->addWidget(Label6, 4, 2);
    grid->setColumnStretch(1, 1);
    auto* sched = new QVBoxLayout(tsSched);
    sched->addWidget(Label3);
    sched->addLayout(grid);
    sched->addStretch();
}

void TMainForm::BuildStatus() {
    pnStatus = new QWidget(pnRight);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    laFile = new QLabel(pnStatus);
    laFile->setObjectName(QStringLiteral("laFile"));
    laFile->setTextFormat(Qt::PlainText);
    laFile->setMinimumWidth(50);
    ProgressBar = new QProgressBar(pnStatus);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setAccessibleName(Tr(texts::window::kProgress));
    btPause = GlyphButton(pnStatus, "btPause", TGlyph::Pause, Tr(texts::mainwindow::kPause));
    btPause->setEnabled(false);
    laProgress = new QLabel(pnStatus);
    laProgress->setObjectName(QStringLiteral("laProgress"));
    laProgress->setTextFormat(Qt::PlainText);
    FProgressTick = new QTimer(this);
    FProgressTick->setInterval(1000);
    connect(FProgressTick, &QTimer::timeout, this, &TMainForm::ShowProgressText);
    auto* grid = new QGridLayout(pnStatus);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(laFile, 0, 0);
    grid->addWidget(ProgressBar, 1, 0);
    grid->addWidget(btPause, 0, 1, 2, 1, Qt::AlignVCenter);
    grid->addWidget(laProgress, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    // The design height, unless the rows need more in the font in use (a fixed 45 cuts them).
    pnStatus->setMinimumHeight(std::max(kStatusHeight, grid->minimumSize().height()));
    pnStatus->hide();
}

void TMainForm::BuildTargetAndOptions() {
    // The cast relies on BuildControls giving pnRight a QVBoxLayout; another layout class there
    // would make it undefined behaviour. BuildButtons makes the same assumption.
    auto* right = static_cast<QVBoxLayout*>(pnRight->layout());
    Label1 = new QLabel(Tr(texts::mainwindow::kRestoreTo), pnRight);
    Label1->setObjectName(QStringLiteral("Label1"));
    edTarget = new QLineEdit(pnRight);
    edTarget->setObjectName(QStringLiteral("edTarget"));
    Label1->setBuddy(edTarget);
    btDest = GlyphButton(pnRight, "btDest", TGlyph::FolderOpen, Tr(texts::mainwindow::kChooseTargetHint));
    auto* target = new QHBoxLayout;
    target->addWidget(Label1);
    target->addWidget(edTarget, 1);
    target->addWidget(btDest);
    right->addLayout(target);

    gbOverwrite = new QGroupBox(Tr(texts::mainwindow::kGroupOverwrite), pnRight);
    gbOverwrite->setObjectName(QStringLiteral("gbOverwrite"));
    rbOverwriteAll = new QRadioButton(Tr(texts::mainwindow::kOverwriteAlways), gbOverwrite);
    rbOverwriteAll->setObjectName(QStringLiteral("rbOverwriteAll"));
    rbOverwriteOlder = new QRadioButton(Tr(texts::mainwindow::kOverwriteOlder), gbOverwrite);
    rbOverwriteOlder->setObjectName(QStringLiteral("rbOverwriteOlder"));
    rbOverwriteNone = new QRadioButton(Tr(texts::mainwindow::kOverwriteNever), gbOverwrite);
    rbOverwriteNone->setObjectName(QStringLiteral("rbOverwriteNone"));
    rbOverwriteNone->setChecked(true);
    btnTimeSettings = GlyphButton(gbOverwrite, "btnTimeSettings", TGlyph::Clock,
                                  Tr(texts::mainwindow::kTimeSettingsHint));
    auto* overwrite = new QHBoxLayout(gbOverwrite);
    overwrite->addWidget(rbOverwriteAll);
    overwrite->addWidget(rbOverwriteOlder);
    overwrite->addWidget(btnTimeSettings);
    overwrite->addWidget(rbOverwriteNone);
    overwrite->addStretch();
    right->addWidget(gbOverwrite);

    cbGZip = new QCheckBox(Tr(texts::mainwindow::kUnpack), pnRight);
    cbGZip->setObjectName(QStringLiteral("cbGZip"));
    cbGZip->setChecked(true);
    cbProtected = new QCheckBox(Tr(texts::mainwindow::kOverwriteProtected), pnRight);
    cbProtected->setObjectName(QStringLiteral("cbProtected"));
    cbProtected->setChecked(true);
    auto* checks = new QHBoxLayout;
    checks->addWidget(cbGZip);
    checks->addWidget(cbProtected);
    checks->addStretch();
    right->addLayout(checks);
}

void TMainForm::BuildButtons() {
    auto* right = static_cast<QVBoxLayout*>(pnRight->layout());
    btRestore = new QPushButton(GlyphIcon(TGlyph::Start), Tr(texts::mainwindow::kStart), pnRight);
    btRestore->setObjectName(QStringLiteral("btRestore"));
    btPreview = new QPushButton(GlyphIcon(TGlyph::Preview), Qs(Translate(texts::actions::kPreview)), pnRight);
    btPreview->setObjectName(QStringLiteral("btPreview"));
    btPreview->setToolTip(Qs(Translate(texts::actions::kPreviewHint)));
    btOpenTarget = new QPushButton(GlyphIcon(TGlyph::FolderOpen), Tr(texts::window::kOpenTarget), pnRight);
    btOpenTarget->setObjectName(QStringLiteral("btOpenTarget"));
    btOpenTarget->hide();
    btInfo = new QPushButton(GlyphIcon(TGlyph::Info), QString(), pnRight);
    btInfo->setObjectName(QStringLiteral("btInfo"));
    btInfo->setToolTip(Tr(texts::window::kProgramInformation));
    btInfo->setAccessibleName(btInfo->toolTip());
    btQuit = new QPushButton(GlyphIcon(TGlyph::Done), Tr(texts::mainwindow::kDone), pnRight);
    btQuit->setObjectName(QStringLiteral("btQuit"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btRestore);
    buttons->addWidget(btPreview);
    buttons->addWidget(btOpenTarget);
    buttons->addStretch();
    buttons->addWidget(btInfo);
    buttons->addWidget(btQuit);
    right->addLayout(buttons);
}

void TMainForm::ConnectHandlers() {
    // toggled fires for the button going off as well as for the one coming on; the test lets one
    // handler run per change. Unlike clicked, it also reports a change made by code.
    connect(rbFiles, &QRadioButton::toggled, this, [this](bool on) { if (on) rbFilesClick(); });
    connect(rbDirs, &QRadioButton::toggled, this, [this](bool on) { if (on) rbDirsClick(); });
    connect(rbSched, &QRadioButton::toggled, this, [this](bool on) { if (on) rbSchedClick(); });
    connect(btInfo, &QPushButton::clicked, this, &TMainForm::btInfoClick);
    connect(btQuit, &QPushButton::clicked, this, &TMainForm::btQuitClick);
    connect(btDest, &QToolButton::clicked, this, &TMainForm::btDestClick);
    connect(btnTimeSettings, &QToolButton::clicked, this, &TMainForm::btnTimeSettingsClick);
    connect(btOpenTarget, &QPushButton::clicked, this, &TMainForm::btOpenTargetClick);
    connect(btRestore, &QPushButton::clicked, this, &TMainForm::btRestoreClick);
    connect(btPause, &QToolButton::clicked, this, &TMainForm::btPauseClick);
    connect(btCheck, &QPushButton::clicked, this, &TMainForm::btCheckClick);
    connect(btPreview, &QPushButton::clicked, this, &TMainForm::btPreviewClick);
    ConnectSearch();
    // The engine reads these for every file: a change during a run counts from the next file on.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbOverwriteAll, rbOverwriteOlder, rbOverwriteNone,
                                                                     cbGZip, cbProtected})
        connect(b, &QAbstractButton::toggled, this, &TMainForm::OptionsChanged);
    // The tree's selected folder is the source; the list follows it (keyboard too, not only clicks).
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { SelectTreeFolder(current); });
    // Setting a new current index raises currentChanged, so a revealed path goes through
    // SelectTreeFolder just like a choice by the user.
    connect(FTreeModel, &TBackupTreeModel::PathRevealed, this, [this](const QModelIndex& index) {
        ShellTreeView->setCurrentIndex(index);
        ShellTreeView->scrollTo(index);
        ShellTreeView->expand(index);
    });
    connect(FTreeModel, &TBackupTreeModel::BusyChanged, this, &TMainForm::ShowListingBusy);
    connect(FFileModel, &TBackupFileModel::BusyChanged, this, &TMainForm::ShowListingBusy);
    // Both models share laListing, so the latest message replaces the one before, and an empty
    // message hides the label.
    auto showFailure = [this](const QString& message) {
        laListing->setText(message);
        laListing->setVisible(!message.isEmpty());
    };
    connect(FTreeModel, &TBackupTreeModel::ListingFailed, this, showFailure);
    connect(FFileModel, &TBackupFileModel::ListingFailed, this, showFailure);
}

// The steps build on one another: FAppPath leads to the settings file name, which is set before
// ReadSettings runs. programFiles is not used after the call; FProgVersName and FProgVersDate are
// kept for btInfoClick.
void TMainForm::FormCreate() {
    std::string programFiles;
    GetProgramFolders(FAppPath, FUserPath, programFiles, true);
    GetProgramVersion("QvRestore", " - Vers. 2.5", MakerLine(), 3, FProgVersName, FProgVersDate);
    FIniName = SettingsFileName(FAppPath);
    ReadSettings();
    FTimeDialog = new TTimeCompareDialog(this);
    FDirDialog = new TShellDirDialog(this);
}

// ---- showing ----

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events recur, for instance when a hidden window is shown again; the stored geometry and
    // the starting values must not then replace what the user has changed. FShown is set first, so
    // that a resize caused by ApplyStoredGeometry already refreshes the path label.
    if (!FShown) {
        FShown = true;
        ApplyStoredGeometry();
        FormShow();
    }
}

void TMainForm::FormShow() {
    pnStatus->hide();
    edTarget->setText(Qs(FTarget));
    FDirDialog->LoadFromIni(Qs(FIniName), QLatin1String(kDirDialogSection));
    ShowModePage();
    // A start folder that does not exist (any more) leaves the tree as it is.
    if (!FSource.empty()) FTreeModel->RevealPath(Qs(FSource));
    ShellTreeViewClick();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The path label is shortened to a width in pixels, so a new window size calls for a new cut.
    // Before the first show the starting values are not in place yet.
    if (FShown) ShellTreeViewClick();
}

// ---- handlers that do not run a restore ----

void TMainForm::ShowModePage() {
    // The numbers are the order in which BuildPages added the pages; with neither of the first two
    // buttons checked, the schedule page remains.
    if (rbFiles->isChecked()) pcSource->setCurrentIndex(0);
    else if (rbDirs->isChecked()) pcSource->setCurrentIndex(1);
    else pcSource->setCurrentIndex(2);
    // Only the page shown asks for room: the schedule page's fields must not keep the file list
    // from shrinking (and the window from fitting its design size) in the other modes.
    for (int i = 0; i < pcSource->count(); ++i) {
        // QStackedWidget sizes itself for its largest page. Ignored takes a page out of that
        // reckoning: with index 0 current, pages 1 and 2 no longer count.
        const auto policy = i == pcSource->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        pcSource->widget(i)->setSizePolicy(policy, policy);
    }
    pcSource->updateGeometry();
}

void TMainForm::rbFilesClick() { pcSource->setCurrentIndex(0); }
void TMainForm::rbDirsClick() { pcSource->setCurrentIndex(1); }
void TMainForm::rbSchedClick() { pcSource->setCurrentIndex(2); }

void TMainForm::SelectTreeFolder(const QModelIndex& index) {
    // Runs on a change of the current folder, by mouse, keyboard or PathRevealed. The file list
    // and the label move first, then a search that is shown restarts.
    FFileModel->SetPlace(FTreeModel->PlaceOf(index));
    ShellTreeViewClick();
    // A search shown goes on below the new folder.
    if (SearchShown()) StartSearch();
}

void TMainForm::ShellTreeViewClick() {
    const QModelIndex current = ShellTreeView->currentIndex();
    // With no current folder the label keeps its last text.
    if (!current.isValid()) return;
    // 10 pixels are left free: at a panel width of 400 the path is cut to fit 390. The tooltip
    // keeps the full path.
    laFolder->setText(ShortenedPath(FTreeModel->PathOf(current), ShellTreeView->font(), pnTop->width() - 10));
    laFolder->setToolTip(FTreeModel->PathOf(current));
}

// The bar stays until both models are idle. A listing that starts hides the failure text of an
// earlier one; the end of a listing leaves the text alone, so a failure just reported remains
// readable.
void TMainForm::ShowListingBusy() {
    const bool busy = FTreeModel->Busy() || FFileModel->Busy();
    pbListing->setVisible(busy);
    if (busy) laListing->hide();
}

QString TMainForm::SelectedFolderPath() const { return FTreeModel->PathOf(ShellTreeView->currentIndex()); }

void TMainForm::btInfoClick() {
    const TVersionInfo& info = ProgramVersionInfo();
    // The text is put together as internal name, the 64-bit mark if IsNative64 says so, version in
    // brackets, date, and then the maker's block after a line break.
    std::string text = info.InternalName;
    if (IsNative64()) text += Translate(texts::mainwindow::k64Bit);
    text += " (" + Translate(texts::mainwindow::kVersion) + " " + info.Version + ") - " + FProgVersDate + kLineBreak + MakerBlock();
    InfoBoxAt(Qs(FProgVersName), Qs(text), kNoPosition);
}

void TMainForm::btQuitClick() { close(); }



void TMainForm::btDestClick() {
    // The picker starts from the target of the last run or choice, not from the field's text.
    const QString chosen = FAskFolder(this, Tr(texts::mainwindow::kSelectDestination), Qs(FTarget));
    // Cancelled: both FTarget and the field stay as they are.
    if (chosen.isEmpty()) return;
    FTarget = Ss(chosen);
    // back() is valid because chosen is not empty. /home/a becomes /home/a/, while / stays as it
    // is.
    if (FTarget.back() != '/') FTarget += '/';
    edTarget->setText(Qs(FTarget));
}

// The dialog edits copies, so cancelling leaves both fields untouched. These values have no
// toggled signal of their own, so OptionsChanged is called here by hand.
void TMainForm::btnTimeSettingsClick() {
    int diff = FDeltaTime;
    bool dst = FDstIgnore;
    if (FTimeDialog->Execute(diff, dst)) {
        FDeltaTime = diff;
        FDstIgnore = dst;
        OptionsChanged();
    }
}

void TMainForm::btOpenTargetClick() {
    FOpenUrl(QUrl::fromLocalFile(Qs(FTarget)));
}

TRestoreMode TMainForm::RestoreMode() const {
    if (rbFiles->isChecked()) return TRestoreMode::rmFiles;
    if (rbDirs->isChecked()) return TRestoreMode::rmDirectory;
    // The three buttons exclude one another, so neither of the first two means schedule.
    return TRestoreMode::rmSchedule;
}

// Takes a snapshot of the controls as they stand now. Fields of other modes are filled in too,
// such as Day and the masks when Mode is rmFiles, so whoever reads them has to go by Mode. Target
// comes from the edit field, so a path typed by hand counts without btDestClick.
TRunOptions TMainForm::CollectRunOptions() const {
    TRunOptions o;
    o.Mode = RestoreMode();
    o.Target = Ss(edTarget->text());
    o.Overwrite = rbOverwriteAll->isChecked()     ? TOverwriteMode::omAlways
                  : rbOverwriteOlder->isChecked() ? TOverwriteMode::omOlder
                                                  : TOverwriteMode::omNever;
    o.Protected = cbProtected->isChecked();
    o.Unpack = cbGZip->isChecked();
    const QDate day = dtpRest->date();
    o.Day = TCalendarDay{day.year(), day.month(), day.day()};
    o.SetMask = Ss(edFilter->text());
    o.DriveMask = Ss(edDriveId->text());
    o.Folder = Ss(FTreeModel->SourcePathOf(ShellTreeView->currentIndex()));
    QModelIndexList rows = FileList()->selectionModel()->selectedRows();
    // selectedRows() promises no order; sorting makes Files follow the list on screen. Rows picked
    // as 5, 2, 9 are passed on as 2, 5, 9.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& r : rows) o.Files.push_back(Ss(SourcePathOfRow(r.row())));
    // These two are not read from a control of this window; btnTimeSettingsClick updates them.
    o.DeltaTime = FDeltaTime;
    o.DstIgnore = FDstIgnore;
    return o;
}

}  // namespace qv
