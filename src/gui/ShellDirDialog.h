#pragma once
// The directory picker: a folder tree with quick buttons for the desktop, the documents, the whole
// computer and the mounted network file systems; optionally the files of the selected folder; the
// chosen path in an editable field whose list is the history of earlier choices; buttons to go up, to
// the default folder and to create a subfolder; a context menu to create, delete or refresh folders.
// It keeps its history and layout in a section of the program's settings file.
//
// Folders are listed on pool threads, never on the window thread: a slow, vanished or unreachable
// folder shows as a notice or an error while the dialog stays responsive. Runs on the window thread.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeView;
class QPushButton;

namespace qv {

class TBackupFileModel;
class TBackupTreeModel;
class TListingService;

class TShellDirDialog final : public QDialog {
    Q_OBJECT
public:
    // Client area and panel widths as designed.
    static constexpr int kDesignWidth = 799;
    static constexpr int kDesignHeight = 326;
    static constexpr int kDesignFileWidth = 390;
    static constexpr int kPanel1Height = 91;
    static constexpr int kRootWidth = 88;

    // What the tree shows at its top.
    enum TRootKind { rfDesktop, rfPersonal, rfMyComputer, rfNetwork, rfPath };

    explicit TShellDirDialog(QWidget* parent = nullptr);
    // Writes the settings (when a file and a section were given to LoadFromIni).
    ~TShellDirDialog() override;

    // Remembers the settings file and section and loads the history and the layout from them (when
    // the file exists and the section name is not empty).
    void LoadFromIni(const QString& iniName, const QString& section);
    // Shows the picker modally, starting at `dir` (or `homeDir` when `dir` is empty; the documents
    // folder when that is no folder either). On OK returns true and sets `dir` to the chosen path with a
    // trailing delimiter; otherwise leaves `dir` as it was. `hidden` shows hidden folders; `fileView`
    // offers the "Show files" switch; a non-empty `homeDir` shows the button that goes there.
    bool Execute(const QString& title, bool hidden, bool fileView, const QString& homeDir, QString& dir);
    // Writes the history and the layout into the section now (the destructor does the same).
    bool SaveToIni() const;
    // Keeps the panel widths of the closing dialog.
    void done(int result) override;

    // ---- state a caller or a test reads ----
    TRootKind RootKind() const { return FRootKind; }
    // The top folders the tree shows ("/" for the computer; the mounts for the network; may be empty).
    const QStringList& RootFolders() const { return FRootFolders; }
    // The tree's selected folder ("" when none).
    QString Path() const;
    QStringList History() const;
    const QString& DefaultDir() const { return FDefaultDir; }

    // ---- handlers (by control) ----
    void spbDesktopClick();
    void spbMyFilesClick();
    void spbComputerClick();
    void spbNetworkClick();
    void spbUpClick();
    void spbHomeClick();
    void spbNewClick();
    void itmDeleteClick();
    void itmUpdateClick();
    void btbOKClick();
    void cbxFilesClick();

signals:
    // The tree's selected folder has been shown after a root or path change (tests wait for it).
    void PathShown(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildRootButtons();
    void BuildPanel1();
    void BuildFileList();
    void FormShow();
    void SetRoot(TRootKind kind, const QString& path = QString());
    void SetPath(const QString& path);
    void ShellTreeViewChange();
    void ShowTreeNotice();
    void ShowSelected();
    void AddToHistory(const QString& dir);
    void RemoveFromHistory(const QString& dir);
    void SetListColumns(int w1, int w2, int w3, int w4);
    void ShowFiles(bool on);
    void CentreOnScreen();
    void UseHistoryStyle();
    void ShowPopupMenu(const QPoint& at);
    // Runs `work` on a thread of its own and waits for it with a busy notice "Deleting: path".
    void RunWithBusyNotice(const QString& path, const std::function<void()>& work);

    QString FIniName;
    QString FIniSection;
    QString FDefaultDir;
    TRootKind FRootKind = rfMyComputer;
    QStringList FRootFolders;
    QString FPendingPath;    // the path the tree is walking to
    QString FListingError;   // why the last folder could not be read
    int FFileWidth = kDesignFileWidth;
    int FDirWidth = kDesignWidth - kDesignFileWidth;
    bool FHidden = true;

    std::unique_ptr<TListingService> FLister;
    TBackupTreeModel* FTreeModel = nullptr;
    TBackupFileModel* FFileModel = nullptr;
    QTimer* FSlowTimer = nullptr;  // a listing that takes this long gets a notice

    // Controls, by the names of the dialog's layout.
    QSplitter* Splitter = nullptr;
    QWidget* PanelLeft = nullptr;
    QFrame* panRoot = nullptr;
    QToolButton* spbDesktop = nullptr;
    QToolButton* spbMyFiles = nullptr;
    QToolButton* spbComputer = nullptr;
    QToolButton* spbNetwork = nullptr;
    QTreeView* ShellTreeView = nullptr;
    QProgressBar* pbListing = nullptr;  // busy while a folder is read
    QLabel* laNotice = nullptr;         // a folder that cannot be read, no network mounts, no answer
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* cbxFiles = nullptr;
    QToolButton* spbHome = nullptr;
    QToolButton* spbUp = nullptr;
    QToolButton* spbNew = nullptr;
    QComboBox* cbxSelectedDir = nullptr;
    QPushButton* btbOK = nullptr;
    QPushButton* btbCancel = nullptr;
    QWidget* PanelRight = nullptr;
    QTreeView* ShellListView = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* itmCreate = nullptr;
    QAction* itmDelete = nullptr;
    QAction* N1 = nullptr;
    QAction* itmUpdate = nullptr;
    QAction* cancel1 = nullptr;
};

}  // namespace qv
