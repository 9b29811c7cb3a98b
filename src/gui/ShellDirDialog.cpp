/*
 * Lets the user choose a folder from a tree, with an editable path field that keeps a history and
 * an optional list of the folder's files. Execute settles the start folder and the kind of root,
 * SetRoot builds a new tree model for it, and SetPath asks that model to reveal the folder, with
 * the result coming back as a signal. A change of the current folder runs through
 * ShellTreeViewChange to the file list and, while the dialog is visible, to the path field, whose
 * text is the result on OK. Both models share the listing service FLister, so it must be made
 * before them and outlive their use of it. LoadFromIni and SaveToIni carry the history, sizes and
 * position from one dialog to the next.
 */
#include "gui/ShellDirDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/FileSystem.h"
#include "core/MountTable.h"
#include "core/PathText.h"
#include "core/SysInfo.h"
#include "core/Translate.h"
#include "gui/Accelerators.h"
#include "gui/BackupFileModel.h"
#include "gui/BackupTreeModel.h"
#include "gui/DirDialogExtraTexts.h"
#include "gui/DirDialogTexts.h"
#include "gui/Glyphs.h"
#include "gui/ListingService.h"
#include "gui/MessageBoxes.h"
#include "gui/Placement.h"
#include "gui/QtText.h"
#include "gui/SelectDialog.h"
#include "gui/ShellDirDialogFiles.h"
#include "startup/DirDialogSettings.h"

namespace qv {

namespace {

namespace dd = texts::dirdialog;
namespace dx = texts::dirdialogextra;

QString Tr(const char* msgid) { return Qs(Translate(kDomainDialogs, msgid)); }
QString TrLines(const char* msgid, const QString& arg) {
    return QsLines(FormatText(Translate(kDomainDialogs, msgid), Ss(arg)));
}

// How long the window thread waits for the file system to answer a question about a folder, and
// how long a listing may take before the tree says that a folder does not answer.
constexpr int kProbeWaitMs = 2000;
constexpr int kSlowListingMs = 3000;

// Asks `question` on a thread of its own and waits at most kProbeWaitMs for the answer: a folder on
// a server that does not answer gives false instead of a frozen window (the thread finishes on its
// own when the system gives up).
bool AskFileSystem(std::function<bool()> question) {
    // Shared by the caller and the thread: after a timeout the caller returns while the thread may
    // still write here, so the answer cannot live on the caller's stack. For the same reason the
    // questions below capture their path by value.
    struct TAnswer {
        std::mutex Lock;
        std::condition_variable Done;
        bool Ready = false;
        bool Value = false;
    };
    auto answer = std::make_shared<TAnswer>();
    std::thread([answer, question = std::move(question)] {
        const bool value = question();
        const std::lock_guard<std::mutex> lock(answer->Lock);
        answer->Value = value;
        answer->Ready = true;
        answer->Done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(answer->Lock);
    // The predicate covers an answer that came before the wait began, as well as a wake-up without
    // one.
    answer->Done.wait_for(lock, std::chrono::milliseconds(kProbeWaitMs), [&] { return answer->Ready; });
    // No answer in time reads the same as "no"; callers cannot tell the two apart.
    return answer->Ready && answer->Value;
}

bool IsFolder(const QString& path) {
    return AskFileSystem([p = Ss(path)] { return LongDirectoryExists(p, true); });
}

// The folder can be entered and read.
bool CanEnter(const QString& path) {
    // Opening the folder tests the right to read it, which a check that it exists would not. An
    // Open result of 0 counts as yes.
    return AskFileSystem([p = Ss(path)] {
        TDirEnum dir;
        return dir.Open(p, TEntryData::edKind) == 0;
    });
}

// An absolute, clean path (no file-system access).
QString Absolute(const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); }

// The mount of the network file systems that `path` lies on, or "".
QString NetworkMountOf(const QString& path) {
    const std::string p = Ss(Absolute(path));
    // Mounts can lie inside each other, so the longest match wins: with mounts /net and /net/a,
    // the path /net/a/x gives /net/a.
    std::string best;
    for (const std::string& m : NetworkMounts())
        if (IsSameOrBelow(p, m) && m.size() > best.size()) best = m;
    return Qs(best);
}

QToolButton* RootButton(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(Tr(caption));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(84);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return b;
}

QToolButton* SmallButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(Tr(hint));
    // The button shows an icon and no text, so the hint also serves as its name for screen
    // readers.
    b->setAccessibleName(Tr(hint));
    b->setAutoRaise(true);
    b->setMinimumSize(21, 21);
    return b;
}

}  // namespace

TShellDirDialog::TShellDirDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ShellDirDialog"));
    setWindowTitle(Tr(dd::kCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Comes before BuildControls and SetRoot, which hand it to the file model and the tree model.
    FLister = std::make_unique<TListingService>();
    FSlowTimer = new QTimer(this);
    FSlowTimer->setSingleShot(true);
    FSlowTimer->setInterval(kSlowListingMs);
    // A single-shot timer is no longer active when it fires, and that is how ShowTreeNotice knows
    // that the listing has taken too long.
    connect(FSlowTimer, &QTimer::timeout, this, &TShellDirDialog::ShowTreeNotice);
    BuildControls();
    // Four columns of 20, 10, 15 and 15 letters X (the font's metrics follow the screen's resolution).
    SetListColumns(20, 10, 15, 15);
    resize(kDesignWidth, kDesignHeight);
    Splitter->setSizes({FDirWidth, FFileWidth});
    // Needs the finished controls and FSlowTimer: it sets the tree's model, selects the first
    // folder, which reaches the file model, and updates the notice.
    SetRoot(rfMyComputer);
    CentreOnScreen();
}

TShellDirDialog::~TShellDirDialog() {
    // Saves while the child widgets still exist. Nothing is written unless LoadFromIni has set a
    // file and a section.
    SaveToIni();
    // The tree's model goes before the listings it waits for.
    ShellTreeView->setModel(nullptr);
}

// ---- construction ----

void TShellDirDialog::BuildControls() {
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    PanelLeft = new QWidget(Splitter);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    BuildRootButtons();
    ShellTreeView = new QTreeView(PanelLeft);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    ShellTreeView->setHeaderHidden(true);
    ShellTreeView->setUniformRowHeights(true);
    ShellTreeView->setIndentation(19);
    ShellTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    ShellTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    ShellTreeView->setAccessibleName(Tr(dx::kFolders));
    connect(ShellTreeView, &QWidget::customContextMenuRequested, this, &TShellDirDialog::ShowPopupMenu);
    pbListing = new QProgressBar(PanelLeft);
    pbListing->setObjectName(QStringLiteral("pbListing"));
    // An empty range makes the bar show endless activity, since the length of a listing is not
    // known.
    pbListing->setRange(0, 0);
    pbListing->setTextVisible(false);
    pbListing->setMaximumHeight(6);
    pbListing->hide();
    laNotice = new QLabel(PanelLeft);
    laNotice->setObjectName(QStringLiteral("laNotice"));
    laNotice->setWordWrap(true);
    // Messages can contain folder names, and plain text keeps characters such as "<" in them from
    // being read as markup.
    laNotice->setTextFormat(Qt::PlainText);
    laNotice->hide();
    BuildPanel1();

    auto* treeSide = new QVBoxLayout;
    treeSide->setSpacing(2);
    treeSide->addWidget(ShellTreeView, 1);
    treeSide->addWidget(pbListing);
    treeSide->addWidget(laNotice);
    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(panRoot);
    top->addLayout(treeSide, 1);
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(2, 2, 2, 0);
    left->setSpacing(2);
    left->addLayout(top, 1);
    left->addWidget(Panel1);

    BuildFileList();
    Splitter->addWidget(PanelLeft);
    Splitter->addWidget(PanelRight);
    // Extra width goes to the tree; the file list keeps its own width when the dialog grows.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    itmCreate = PopupMenu->addAction(Tr(dd::kMenuCreate), this, &TShellDirDialog::spbNewClick);
    itmCreate->setObjectName(QStringLiteral("itmCreate"));
    itmDelete = PopupMenu->addAction(Tr(dd::kMenuDelete), this, &TShellDirDialog::itmDeleteClick);
    itmDelete->setObjectName(QStringLiteral("itmDelete"));
    N1 = PopupMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    itmUpdate = PopupMenu->addAction(Tr(dd::kMenuUpdate), this, &TShellDirDialog::itmUpdateClick);
    itmUpdate->setObjectName(QStringLiteral("itmUpdate"));
    // Has no slot: choosing it just closes the menu.
    cancel1 = PopupMenu->addAction(Tr(dd::kMenuCancel));
    cancel1->setObjectName(QStringLiteral("cancel1"));

    // F5 without modifiers refreshes the selected folder, wherever the focus is.
    auto* refresh = new QAction(this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::WindowShortcut);
    connect(refresh, &QAction::triggered, this, [this] {
        if (ShellTreeView->currentIndex().isValid()) itmUpdateClick();
    });
    addAction(refresh);

    // Each call links one pair, so the chain holds only if every call starts with the control the
    // call before it ended with.
    setTabOrder(ShellTreeView, cbxFiles);
    setTabOrder(cbxFiles, spbHome);
    setTabOrder(spbHome, spbUp);
    setTabOrder(spbUp, spbNew);
    setTabOrder(spbNew, cbxSelectedDir);
    setTabOrder(cbxSelectedDir, btbOK);
    setTabOrder(btbOK, btbCancel);
    setTabOrder(btbCancel, ShellListView);
    AddAccelerators(*this);
}

void TShellDirDialog::BuildRootButtons() {
    panRoot = new QFrame(PanelLeft);
    panRoot->setObjectName(QStringLiteral("panRoot"));
    panRoot->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Its own background: the base colour of views, so the buttons stand apart from the dialog.
    panRoot->setBackgroundRole(QPalette::Base);
    // Without this the background role set above would not be painted.
    panRoot->setAutoFillBackground(true);
    panRoot->setMinimumWidth(kRootWidth);
    panRoot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    spbDesktop = RootButton(panRoot, "spbDesktop", dd::kDesktop, QStyle::SP_DesktopIcon);
    spbMyFiles = RootButton(panRoot, "spbMyFiles", dd::kMyDocuments, QStyle::SP_DirHomeIcon);
    spbComputer = RootButton(panRoot, "spbComputer", dd::kComputer, QStyle::SP_ComputerIcon);
    spbNetwork = RootButton(panRoot, "spbNetwork", dd::kNetwork, QStyle::SP_DriveNetIcon);
    auto* buttons = new QVBoxLayout(panRoot);
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->setSpacing(0);
    for (QToolButton* b : {spbDesktop, spbMyFiles, spbComputer, spbNetwork}) buttons->addWidget(b);
    buttons->addStretch();
    connect(spbDesktop, &QToolButton::clicked, this, &TShellDirDialog::spbDesktopClick);
    connect(spbMyFiles, &QToolButton::clicked, this, &TShellDirDialog::spbMyFilesClick);
    connect(spbComputer, &QToolButton::clicked, this, &TShellDirDialog::spbComputerClick);
    connect(spbNetwork, &QToolButton::clicked, this, &TShellDirDialog::spbNetworkClick);
}

void TShellDirDialog::BuildPanel1() {
    Panel1 = new QWidget(PanelLeft);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(kPanel1Height);
    Label1 = new QLabel(Tr(dd::kDirectory), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbxFiles = new QCheckBox(Tr(dd::kShowFiles), Panel1);
    cbxFiles->setObjectName(QStringLiteral("cbxFiles"));
    spbHome = SmallButton(Panel1, "spbHome", dd::kHomeHint, QStyle::SP_DirHomeIcon);
    spbUp = SmallButton(Panel1, "spbUp", dd::kUpHint, QStyle::SP_FileDialogToParent);
    spbNew = SmallButton(Panel1, "spbNew", dd::kNewHint, QStyle::SP_FileDialogNewFolder);
    cbxSelectedDir = new QComboBox(Panel1);
    cbxSelectedDir->setObjectName(QStringLiteral("cbxSelectedDir"));
    cbxSelectedDir->setEditable(true);
    // Pressing Enter in the field adds nothing to the list; entries come in through AddToHistory
    // alone, which keeps duplicates out.
    cbxSelectedDir->setInsertPolicy(QComboBox::NoInsert);
    cbxSelectedDir->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cbxSelectedDir->setMinimumContentsLength(20);
    Label1->setBuddy(cbxSelectedDir);
    btbOK = new QPushButton(GlyphIcon(TGlyph::Ok), Tr(dd::kOk), Panel1);
    btbOK->setObjectName(QStringLiteral("btbOK"));
    btbOK->setDefault(true);
    btbOK->setMinimumSize(71, 26);
    btbCancel = new QPushButton(GlyphIcon(TGlyph::Cancel), Tr(dd::kCancel), Panel1);
    btbCancel->setObjectName(QStringLiteral("btbCancel"));
    // Taking the focus does not make Cancel the default button, so Enter keeps meaning OK.
    btbCancel->setAutoDefault(false);
    btbCancel->setMinimumSize(101, 26);

    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addSpacing(12);
    row->addWidget(cbxFiles);
    row->addStretch();
    row->addWidget(spbHome);
    row->addWidget(spbUp);
    row->addWidget(spbNew);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btbOK);
    buttons->addWidget(btbCancel);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(5, 3, 2, 5);
    panel->setSpacing(4);
    panel->addLayout(row);
    panel->addWidget(cbxSelectedDir);
    panel->addLayout(buttons);

    connect(spbHome, &QToolButton::clicked, this, &TShellDirDialog::spbHomeClick);
    connect(spbUp, &QToolButton::clicked, this, &TShellDirDialog::spbUpClick);
    connect(spbNew, &QToolButton::clicked, this, &TShellDirDialog::spbNewClick);
    // Connected to clicked and not to toggled, so that setChecked in LoadFromIni does not change
    // the layout.
    connect(cbxFiles, &QCheckBox::clicked, this, &TShellDirDialog::cbxFilesClick);
    connect(btbOK, &QPushButton::clicked, this, &TShellDirDialog::btbOKClick);
    connect(btbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TShellDirDialog::BuildFileList() {
    PanelRight = new QWidget(Splitter);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    FFileModel = new TBackupFileModel(*FLister, this);
    ShellListView = new QTreeView(PanelRight);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    // The view works on this wrapper around FFileModel, which reports failed renames; new places
    // and refreshes still go to FFileModel itself.
    auto* names = new TEditableFileNames(*FFileModel, this);
    connect(
        names, &TEditableFileNames::RenameFailed, this,
        [](const QString& from, const QString& to) {
            ErrorBox(QsLines(FormatText(Translate(kDomainDialogs, dx::kCannotRename), Ss(from), Ss(to))));
        },
        Qt::QueuedConnection);  // once the name's editor has closed
    ShellListView->setModel(names);
    ShellListView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ShellListView->setRootIsDecorated(false);
    ShellListView->setItemsExpandable(false);
    ShellListView->setUniformRowHeights(true);
    ShellListView->setAllColumnsShowFocus(true);
    ShellListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShellListView->setSortingEnabled(true);
    ShellListView->sortByColumn(TBackupFileModel::colName, Qt::AscendingOrder);
    ShellListView->setAccessibleName(Tr(dx::kFiles));
    auto* layout = new QVBoxLayout(PanelRight);
    layout->setContentsMargins(0, 2, 2, 2);
    layout->addWidget(ShellListView);
}

// Widths are given in letters X of the list's font: with an X of 8 pixels, 20 letters make a
// column of 160 pixels.
void TShellDirDialog::SetListColumns(int w1, int w2, int w3, int w4) {
    const int x = QFontMetrics(ShellListView->font()).horizontalAdvance(QLatin1Char('X'));
    const int widths[] = {w1, w2, w3, w4};
    for (int c = 0; c < 4; ++c) ShellListView->setColumnWidth(c, widths[c] * x);
}

void TShellDirDialog::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect s = screen->geometry();
    // The screen's own origin is added because it need not be at 0. On a screen 1920 wide starting
    // at x = 0, a dialog 600 wide goes to (1920 - 600) / 2 = 660.
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
}

// ---- settings ----

void TShellDirDialog::LoadFromIni(const QString& iniName, const QString& section) {
    // Remembered before anything is read, so that SaveToIni has its target even when there are no
    // settings to load yet.
    FIniName = iniName;
    FIniSection = section;
    cbxSelectedDir->clear();
    // The present position and sizes go in as starting values for the reader.
    TDirDialogSettings s;
    s.Left = x();
    s.Height = height();
    s.DirWidth = FDirWidth;
    s.FileWidth = FFileWidth;
    if (ReadDirDialogSettings(Ss(iniName), Ss(section), s) != TIniLoad::ilLoaded || section.isEmpty()) return;
    for (const std::string& entry : s.History) AddToHistory(Qs(entry));
    // Lower limits keep a damaged or tiny stored value from making a pane or the dialog unusable:
    // 100 for the tree, 50 for the files and, below, 150 for the height.
    FDirWidth = std::max(s.DirWidth, 100);
    FFileWidth = std::max(s.FileWidth, 50);
    // While the dialog is hidden the file pane does not count as visible, so only the tree's width
    // is used here; ShowFiles adds the file pane's width later.
    resize(FDirWidth + (PanelRight->isVisible() ? Splitter->handleWidth() + FFileWidth : 0), std::max(s.Height, 150));
    Splitter->setSizes({FDirWidth, FFileWidth});
    move(s.Left, s.Top);
    cbxFiles->setChecked(s.Fileview);
    // A top of 0 stands for "no position" and overrides the move above.
    if (s.Top == 0) CentreOnScreen();
}

bool TShellDirDialog::SaveToIni() const {
    if (FIniName.isEmpty() || FIniSection.isEmpty()) return false;
    TDirDialogSettings s;
    s.History.reserve(static_cast<size_t>(cbxSelectedDir->count()));
    for (int i = 0; i < cbxSelectedDir->count(); ++i) s.History.push_back(Ss(cbxSelectedDir->itemText(i)));
    // Position and size are measured differently on purpose: move() places the outer frame, while
    // resize() sets the area inside it, so the position comes from frameGeometry() and the height
    // from height().
    const QRect outer = frameGeometry();
    s.Top = outer.y();
    s.Left = outer.x();
    s.Height = height();
    // Once the dialog is hidden, the widths that done() stored are used instead of those of the
    // panels.
    s.DirWidth = isVisible() ? PanelLeft->width() : FDirWidth;
    s.FileWidth = isVisible() && PanelRight->isVisible() ? PanelRight->width() : FFileWidth;
    s.Fileview = cbxFiles->isChecked();
    return WriteDirDialogSettings(Ss(FIniName), Ss(FIniSection), s);
}

// ---- the call ----

bool TShellDirDialog::Execute(const QString& title, bool hidden, bool fileView, const QString& homeDir, QString& dir) {
    setWindowTitle(title);
    FDefaultDir = homeDir;
    // The start folder is the first that serves: `dir`, or `homeDir` when `dir` is empty, then the
    // personal folder, then the current directory. A `dir` that is given but not found goes
    // straight to the personal folder, not to `homeDir`. The check can hold up the call for up to
    // kProbeWaitMs.
    QString start = dir.isEmpty() ? homeDir : dir;
    TRootKind root = rfMyComputer;
    if (start.isEmpty() || !IsFolder(start)) {
        start = Qs(GetSpecialFolder(CSIDL_PERSONAL));
        root = rfPersonal;
        if (start.isEmpty()) {
            start = QDir::currentPath();
            root = rfMyComputer;
        }
    } else if (!NetworkMountOf(start).isEmpty()) {
        root = rfNetwork;
    }
    // This text survives the selection changes made by SetRoot below, because ShellTreeViewChange
    // leaves the field alone until the dialog is visible.
    cbxSelectedDir->setEditText(start);
    // Must be set before SetRoot, which copies it into the new tree model.
    FHidden = hidden;
    SetRoot(root);
    SetPath(start);
    cbxFiles->setVisible(fileView);
    ShowFiles(fileView && cbxFiles->isChecked());
    if (exec() != QDialog::Accepted) return false;
    // The result is the field's text, typed or taken from the tree, with a closing delimiter.
    // After a cancel `dir` keeps the value it came with.
    dir = Qs(AddPathDelim(Ss(cbxSelectedDir->currentText())));
    return true;
}

void TShellDirDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TShellDirDialog::FormShow() {
    FitFormToWorkArea(*this);
    spbHome->setVisible(!FDefaultDir.isEmpty());
    spbHome->setToolTip(Tr(dd::kDefaultHint) + FDefaultDir);
    // Decided at each show, so an entry added by OK brings the drop-down button the next time the
    // dialog opens.
    UseHistoryStyle();
    // What activating the form does: the selected folder in view, the focus in the tree.
    if (ShellTreeView->currentIndex().isValid()) ShellTreeView->scrollTo(ShellTreeView->currentIndex());
    ShellTreeView->setFocus();
}

void TShellDirDialog::done(int result) {
    // accept() and reject() both end here. The widths have to be read before QDialog::done hides
    // the dialog, and the file pane's only if it is showing, so that a closed pane keeps its last
    // width.
    FDirWidth = PanelLeft->width();
    if (PanelRight->isVisible()) FFileWidth = PanelRight->width();
    QDialog::done(result);
}

void TShellDirDialog::UseHistoryStyle() {
    // Without a history the field is a plain edit field: no drop-down button.
    const bool simple = cbxSelectedDir->count() == 0;
    cbxSelectedDir->setProperty("simpleStyle", simple);
    cbxSelectedDir->setStyleSheet(simple ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }")
                                         : QString());
}

// ---- the tree ----

void TShellDirDialog::SetRoot(TRootKind kind, const QString& path) {
    // Switching the root never reuses a tree: the kind is turned into a list of top folders and a
    // new model is built on them. `path` matters for rfPath alone.
    FRootKind = kind;
    switch (kind) {
        case rfDesktop: FRootFolders = QStringList{Qs(GetSpecialFolder(CSIDL_DESKTOP))}; break;
        case rfPersonal: FRootFolders = QStringList{Qs(GetSpecialFolder(CSIDL_PERSONAL))}; break;
        case rfMyComputer: FRootFolders = QStringList{QStringLiteral("/")}; break;
        case rfNetwork:
            FRootFolders.clear();
            for (const std::string& m : NetworkMounts()) FRootFolders << Qs(m);
            break;
        case rfPath: FRootFolders = QStringList{Absolute(path)}; break;
    }
    // A special folder that is not known comes back as an empty string and must not become a top
    // folder.
    FRootFolders.removeAll(QString());
    // A pending path and a listing error belong to the tree that is being replaced.
    FPendingPath.clear();
    FListingError.clear();

    TBackupPlace style;
    style.ZipAsFolder = false;
    style.Hidden = FHidden;
    auto* model = new TBackupTreeModel(*FLister, FRootFolders, style, this);
    // The old model is kept until the view has the new one, so the view never points to a deleted
    // model.
    TBackupTreeModel* old = FTreeModel;
    FTreeModel = model;
    ShellTreeView->setModel(model);
    if (old != nullptr) {
        // Its listings still running report to nobody: their folders are not in the tree any more.
        old->disconnect(this);
        old->deleteLater();
    }
    // The answer to SetPath, given once the model has reached the folder. Selecting it triggers
    // ShellTreeViewChange, which updates the file list and the field.
    connect(model, &TBackupTreeModel::PathRevealed, this, [this](const QModelIndex& index) {
        FPendingPath.clear();
        ShellTreeView->setCurrentIndex(index);
        ShellTreeView->expand(index);
        ShowSelected();
    });
    connect(model, &TBackupTreeModel::RevealFailed, this, [this](const QString&) {
        // A folder the tree cannot reach: it stays where it is.
        FPendingPath.clear();
        ShowSelected();
    });
    connect(model, &TBackupTreeModel::BusyChanged, this, [this](bool busy) {
        pbListing->setVisible(busy);
        // The timer is started before ShowTreeNotice looks at it, so a listing that has just begun
        // does not yet count as slow.
        if (busy) FSlowTimer->start();
        else FSlowTimer->stop();
        ShowTreeNotice();
    });
    connect(model, &TBackupTreeModel::ListingFailed, this, [this](const QString& message) {
        FListingError = message;
        ShowTreeNotice();
    });
    // setModel gives the view a new selection model, so this connection has to be made again for
    // each root, and before the first folder is selected below, or the file list would miss that
    // change.
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TShellDirDialog::ShellTreeViewChange);
    // The bar may still be showing for the old model, which can no longer report that it has
    // finished.
    pbListing->hide();
    if (model->rowCount() > 0) ShellTreeView->setCurrentIndex(model->index(0, 0));
    ShowTreeNotice();
}

void TShellDirDialog::SetPath(const QString& path) {
    if (path.isEmpty()) return;
    // The model is asked for an absolute, clean path. The outcome arrives as PathRevealed or
    // RevealFailed, and both clear FPendingPath.
    FPendingPath = Absolute(path);
    FTreeModel->RevealPath(FPendingPath);
}

void TShellDirDialog::ShowSelected() {
    const QModelIndex current = ShellTreeView->currentIndex();
    if (current.isValid()) ShellTreeView->scrollTo(current);
    // Also emitted after a failed reveal, then with the path that has stayed selected.
    emit PathShown(Path());
}

void TShellDirDialog::ShowTreeNotice() {
    QString notice;
    // One notice at a time, the first that applies: no network folders at all, then a listing
    // error, then a listing still busy after FSlowTimer has run out. With none of them the label
    // is hidden.
    if (FRootKind == rfNetwork && FRootFolders.isEmpty()) notice = Tr(dx::kNoNetwork);
    else if (!FListingError.isEmpty()) notice = FListingError;
    else if (FTreeModel->Busy() && !FSlowTimer->isActive()) notice = Tr(dx::kNotAnswering);
    laNotice->setText(notice);
    laNotice->setVisible(!notice.isEmpty());
}

// Gives an empty string as long as no tree model has been set.
QString TShellDirDialog::Path() const { return FTreeModel ? FTreeModel->PathOf(ShellTreeView->currentIndex()) : QString(); }

void TShellDirDialog::ShellTreeViewChange() {
    const QModelIndex current = ShellTreeView->currentIndex();
    TBackupPlace files = FTreeModel->PlaceOf(current);
    files.Hidden = true;  // the list shows hidden files whatever the tree shows
    FFileModel->SetPlace(files);
    // Before the dialog is shown only the file list follows the tree; the field keeps the start
    // folder that Execute wrote into it.
    if (!isVisible()) return;
    // Without a selected folder OK is disabled, and the field keeps its text.
    btbOK->setEnabled(current.isValid());
    if (current.isValid()) cbxSelectedDir->setEditText(FTreeModel->PathOf(current));
}

// ---- history ----

QStringList TShellDirDialog::History() const {
    QStringList items;
    for (int i = 0; i < cbxSelectedDir->count(); ++i) items << cbxSelectedDir->itemText(i);
    return items;
}

void TShellDirDialog::AddToHistory(const QString& dir) {
    if (cbxSelectedDir->findText(dir, Qt::MatchFixedString) >= 0) return;  // MatchFixedString ignores case
    // Adding the first item to an empty combo box makes it current and overwrites the edit text,
    // so the text is kept and put back.
    const QString text = cbxSelectedDir->currentText();
    cbxSelectedDir->addItem(dir);
    cbxSelectedDir->setEditText(text);
}

void TShellDirDialog::RemoveFromHistory(const QString& dir) {
    const int i = cbxSelectedDir->findText(dir, Qt::MatchFixedString);
    if (i < 0) return;
    cbxSelectedDir->removeItem(i);
    // Selecting the first remaining entry also puts its text into the field.
    if (cbxSelectedDir->count() > 0) cbxSelectedDir->setCurrentIndex(0);
}

// ---- buttons ----

void TShellDirDialog::btbOKClick() {
    // Stored before the dialog closes; SaveToIni writes the list when the dialog is destroyed.
    AddToHistory(cbxSelectedDir->currentText());
    accept();
}

// The four root buttons give no path, so the selection goes to the first top folder, if there is
// one.
void TShellDirDialog::spbDesktopClick() { SetRoot(rfDesktop); }
void TShellDirDialog::spbMyFilesClick() { SetRoot(rfPersonal); }
void TShellDirDialog::spbComputerClick() { SetRoot(rfMyComputer); }
void TShellDirDialog::spbNetworkClick() { SetRoot(rfNetwork); }

void TShellDirDialog::spbUpClick() {
    const QModelIndex current = ShellTreeView->currentIndex();
    if (current.isValid()) {
        const QModelIndex parent = current.parent();
        if (parent.isValid()) {
            ShellTreeView->setCurrentIndex(parent);
            ShowSelected();
        } else {
            // A top folder: the whole computer, at the folder above it.
            const QString path = Path();
            const QString up = QDir::cleanPath(path + QStringLiteral("/.."));
            SetRoot(rfMyComputer);
            if (up != path) SetPath(up);
        }
    }
    ShellTreeView->setFocus();
}

void TShellDirDialog::spbHomeClick() {
    // Tried first with a limited wait, so that a home folder on a dead server gives a message. A
    // folder that fails is also taken out of the history.
    if (!CanEnter(FDefaultDir)) {
        ErrorBox(TrLines(dd::kNotFound, FDefaultDir));
        RemoveFromHistory(FDefaultDir);
    } else if (FRootKind == rfNetwork || Absolute(FDefaultDir) == QLatin1String("/")) {
        // The home folder becomes the only top folder here, which avoids a walk down to it from
        // "/". In the other case it is revealed inside the tree of the whole computer.
        SetRoot(rfPath, FDefaultDir);
    } else {
        SetRoot(rfMyComputer);
        SetPath(FDefaultDir);
    }
    ShellTreeView->setFocus();
}

void TShellDirDialog::spbNewClick() {
    const QString base = Path();
    if (base.isEmpty()) return;
    bool confirmed = false;
    const QString name = QInputDialog::getText(this, base, Tr(dd::kNewPrompt), QLineEdit::Normal, QString(), &confirmed);
    if (confirmed && !name.isEmpty()) {
        const QString target = Qs(AddPathDelim(Ss(base))) + name;
        // A new subfolder lies below the folder it is made in: "." and ".." are no names of one.
        const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Slashes are allowed: "a/b" passes and asks for both levels, while "../x" and "a/./b" are
        // refused, as is "/" alone, which has no parts.
        const bool below = !parts.isEmpty() && !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
        if (below && LongForceDirectories(Ss(target))) {
            // The new root brings a newly listed tree, in which the new folder can be found.
            SetRoot(rfMyComputer);
            SetPath(target);
        } else {
            ErrorBox(TrLines(dd::kCannotCreate, target));
        }
    }
    ShellTreeView->setFocus();
}

void TShellDirDialog::RunWithBusyNotice(const QString& path, const std::function<void()>& work) {
    // Said below the tree, with the busy bar; the dialog takes no input until the work is done.
    laNotice->setText(TrLines(dd::kDeleting, path));
    laNotice->show();
    pbListing->show();
    Splitter->setEnabled(false);
    // Keeps the window painting and listing results coming in while the worker runs. Since this
    // method returns only after the join below, `work` may use the caller's local variables by
    // reference.
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued to the loop's own thread: if the work ends before exec() has begun, a direct quit
        // would be lost, whereas this one waits until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    Splitter->setEnabled(true);
    // The bar goes back to the tree's own state, and ShowTreeNotice replaces the text borrowed for
    // the work.
    pbListing->setVisible(FTreeModel->Busy());
    ShowTreeNotice();
}

void TShellDirDialog::itmDeleteClick() {
    // Copied now, because spbUpClick below moves the selection and Path() would then name another
    // folder.
    const QString path = Path();
    if (path.isEmpty()) return;
    // The program's current folder, and every folder above it, stay: deleting them would pull the
    // ground from under every relative path of the running program.
    const std::string here = RealPath(Ss(QDir::currentPath()));
    // Both sides are resolved to real paths, so a link cannot hide that they are the same place.
    // With /home/x/work as current folder, /home/x is refused and /home/x/other may go.
    if (IsSameOrBelow(here, RealPath(Ss(path)))) {
        ErrorBox(TrLines(dx::kInUse, path));
        return;
    }
    // The numbers follow the order of the captions: 0 deletes for good, 1 moves to the trash, and
    // -1 leaves everything as it is.
    const int choice = SelectOption(this, Tr(dd::kDeleteCaption), TrLines(dd::kDeleteQuestion, path), QFont::Bold,
                                    {Tr(dd::kDefinitely), Tr(dd::kToRecycleBin)});
    if (choice < 0) return;
    // Out of the folder before it goes.
    spbUpClick();
    bool failed = false;
    if (choice == 0) {
        unsigned dirs = 0, errors = 0, files = 0;
        RunWithBusyNotice(path, [&] { DeleteDirTree(Ss(path), std::string(), dirs, errors, files); });
        // A single error makes the whole deletion count as failed, even though other files may
        // already be gone.
        failed = errors > 0;
        if (!failed) InfoBox(QsLines(FormatText(Translate(kDomainDialogs, dd::kDeleted), dirs, files)));
    } else {
        bool ok = false;
        RunWithBusyNotice(path, [&] { ok = QFile::moveToTrash(path); });
        failed = !ok;
        if (ok) InfoBox(TrLines(dd::kMovedToBin, path));
    }
    if (failed) ErrorBox(TrLines(dd::kCannotDelete, path));
    // Done after success and failure alike, since a failed deletion may have removed part of the
    // folder.
    itmUpdateClick();
}

void TShellDirDialog::itmUpdateClick() {
    const QModelIndex current = ShellTreeView->currentIndex();
    if (!current.isValid()) return;
    // An old error would otherwise stay below the tree after a refresh that succeeds; a new
    // failure sets it again.
    FListingError.clear();
    FTreeModel->Refresh(current);
    FFileModel->Refresh();
    ShowTreeNotice();
}

void TShellDirDialog::ShowPopupMenu(const QPoint& at) {
    // A right click selects the folder under the mouse.
    const QModelIndex under = ShellTreeView->indexAt(at);
    // The menu's actions work on the current folder, so the selection must move before the menu
    // opens. A click on empty space leaves the selection as it was.
    if (under.isValid()) ShellTreeView->setCurrentIndex(under);
    itmUpdateClick();
    PopupMenu->exec(ShellTreeView->viewport()->mapToGlobal(at));
}

void TShellDirDialog::cbxFilesClick() {
    // Before the dialog is shown the box only keeps its state; Execute applies it.
    if (isVisible()) ShowFiles(cbxFiles->isChecked());
}

void TShellDirDialog::ShowFiles(bool on) {
    // A hidden dialog reports its panes as not visible whatever their own state, so the shortcut
    // holds only while the dialog is showing.
    if (on == PanelRight->isVisible() && isVisible()) return;
    if (on) {
        // The tree keeps its width and the dialog grows by the file pane: a tree of 300, a handle
        // of 5 and files of 250 give 555.
        const int left = PanelLeft->isVisible() && isVisible() ? PanelLeft->width() : FDirWidth;
        PanelRight->show();
        resize(left + Splitter->handleWidth() + FFileWidth, height());
        Splitter->setSizes({left, FFileWidth});
    } else {
        // Kept so that the pane comes back as wide as it was; the dialog then shrinks to the
        // tree's width.
        if (PanelRight->isVisible() && isVisible()) FFileWidth = PanelRight->width();
        const int left = isVisible() ? PanelLeft->width() : FDirWidth;
        PanelRight->hide();
        resize(left, height());
    }
}

}  // namespace qv
