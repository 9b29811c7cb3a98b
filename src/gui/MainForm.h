#pragma once
// The main window: the backup as a folder tree (zip archives as folders) on the left; on the right
// the restore mode, the source page of that mode, the status panel of a run, the target folder, the
// overwrite rules and the buttons. It owns the restore job and runs it (see RunController.h).
// Everything here runs on the window thread.
#include <QDate>
#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "gui/RunOptions.h"
#include "gui/RunWindow.h"
#include "startup/ConfigSettings.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTimer;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace qv {

class TBackupFileModel;
class TBackupTreeModel;
class TListingService;
class TRunController;
class TSearchResultModel;
class TSearchRunner;
class TShellDirDialog;
class TTimeCompareDialog;

class TMainForm final : public QWidget, private TRunWindow {
    Q_OBJECT
public:
    // Client size and splitter position as designed.
    static constexpr int kDesignWidth = 681;
    static constexpr int kDesignHeight = 446;
    static constexpr int kDesignSplit = 201;
    static constexpr int kStatusHeight = 45;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- fields of the window (the job's state lives in the run controller) ----
    const std::string& ProgVersName() const { return FProgVersName; }
    const std::string& ProgVersDate() const { return FProgVersDate; }
    const std::string& AppPath() const { return FAppPath; }
    const std::string& UserPath() const { return FUserPath; }
    const std::string& IniName() const { return FIniName; }
    const std::string& Source() const { return FSource; }
    const std::string& Target() const { return FTarget; }
    int32_t DeltaTime() const { return FDeltaTime; }
    bool DstIgnore() const { return FDstIgnore; }

    // The restore mode of the checked mode button.
    TRestoreMode RestoreMode() const;
    // Everything a run reads from the window, as it stands now.
    TRunOptions CollectRunOptions() const;
    // A run is in progress (also one that was stopped and has not ended yet).
    bool InRun() const;
    bool Paused() const { return FPaused; }

    // The tree's selected folder (as the user sees it); empty when none.
    QString SelectedFolderPath() const;

    // How "open the target folder" reaches the file manager (tests replace it).
    using TOpenUrl = std::function<bool(const QUrl&)>;
    void SetOpenUrl(TOpenUrl open) { FOpenUrl = std::move(open); }
    // How the target button asks for a folder (tests replace it): `start` in, the chosen folder out
    // (empty: cancelled).
    using TAskFolder = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
    void SetAskFolder(TAskFolder ask) { FAskFolder = std::move(ask); }

    // ---- event handlers ----
    void FormShow();
    void btInfoClick();
    void btQuitClick();
    void btDestClick();
    void btnTimeSettingsClick();
    void ShellTreeViewClick();
    void rbFilesClick();
    void rbDirsClick();
    void rbSchedClick();
    void btOpenTargetClick();
    // Start/Stop and Pause/Continue.
    void btRestoreClick();
    void btPauseClick();
    // The actions that only look (MainFormActions.cpp): check the selected files or folder, preview
    // what Start would do, the copies of the chosen file across the backup sets.
    void btCheckClick();
    void btPreviewClick();
    void itmVersionsClick();
    // The search field (MainFormSearch.cpp): starts a search below the tree's folder with the
    // field's mask and the date range, or, with neither, shows the folder's files again.
    void StartSearch();
    // Stops the running search; what it found stays in the list.
    void StopSearch();
    // The search results are shown in place of the folder's files.
    bool SearchShown() const;
    // A search is running.
    bool Searching() const;

signals:
    // A run has ended and the window is idle again.
    void RunFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Closing during a run stops the run first; the window closes when it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildLeft();
    void BuildTop();
    void BuildPages();
    void BuildStatus();
    void BuildTargetAndOptions();
    void BuildButtons();
    void ConnectHandlers();
    void ShowModePage();
    void SelectTreeFolder(const QModelIndex& index);
    void ShowListingBusy();
    void FormCreate();
    void FormClose();

    // The search row above the file list and its results (MainFormSearch.cpp).
    void BuildSearch(QWidget* page);
    void ConnectSearch();
    void SearchDone(unsigned found, bool stopped);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The list the files of mode Files are chosen in: the folder's files or the search results.
    QTreeView* FileList() const;
    QString SourcePathOfRow(int row) const;

    // A run of any kind with these options (MainFormActions.cpp).
    void StartRun(TRunKind kind, const TRunOptions& options);
    void SetActionsEnabled(bool enabled);

    // The settings (MainFormSettings.cpp).
    TConfigSettings DesignSettings() const;
    void ReadSettings();
    void ApplyStoredGeometry();
    TConfigSettings CollectSettings() const;

    // The run (MainFormRun.cpp).
    void SetRunning(bool running);
    void SetStartCaption(bool start);
    void OptionsChanged();
    QPoint AtStartButton() const;
    void RunStatus(bool shown) override;
    void RunDisplay(const TRunDisplay& display) override;
    bool RunConfirm(const QString& message) override;
    void RunError(const QString& message, TBoxPlace place) override;
    TPasswordResult RunAskPassword(const QString& title, const QString& prompt, TSecretBytes& password) override;
    void RunSummary(const QString& title, const QString& info, TSummaryIcon icon, const QStringList& details) override;
    void RunPlan(const std::vector<TItemRecord>& items, const TRunSummary& summary) override;
    void RunEnded(const TRunOutcome& outcome, const QString& failure) override;
    void ShowFileText();
    void ShowProgressText();

    // Paths and version texts (FormCreate).
    std::string FProgVersName;
    std::string FProgVersDate;
    std::string FAppPath;
    std::string FUserPath;
    std::string FIniName;
    // Fields of the job that the window keeps (settings "Source", "Target", "Timespan", "IgnoreDst").
    std::string FSource;
    std::string FTarget;
    int32_t FDeltaTime = 2;
    bool FDstIgnore = false;
    bool FShown = false;
    QRect FStoredGeometry;        // outer geometry from the settings file
    bool FGeometryStored = false; // the settings file gave a size of its own
    bool FPaused = false;
    bool FStopping = false;       // Stop pressed, the run has not ended yet
    bool FCloseAfterRun = false;  // closed during a run
    std::string FFileShown;       // the file the status panel shows, unshortened
    TRunDisplay FDisplay;         // the run's last report
    QElapsedTimer FRunClock;      // since the status panel was shown
    qint64 FPausedMs = 0;         // time spent paused (no rate, no estimate for it)
    qint64 FPausedSince = -1;
    QTimer* FProgressTick = nullptr;  // the rate and the time left between reports

    TOpenUrl FOpenUrl;
    TAskFolder FAskFolder;

    std::unique_ptr<TListingService> FLister;
    TBackupTreeModel* FTreeModel = nullptr;
    TBackupFileModel* FFileModel = nullptr;
    TTimeCompareDialog* FTimeDialog = nullptr;
    TShellDirDialog* FDirDialog = nullptr;
    std::unique_ptr<TRunController> FRun;
    TSearchRunner* FSearchRunner = nullptr;
    TSearchResultModel* FSearchModel = nullptr;
    QTimer* FSearchDelay = nullptr;   // typing: the search starts when the typing pauses
    int32_t FRunTolerance = 2;        // the tolerance of the run in progress (its preview words it)

    // Controls, by the names of the window's layout.
    QSplitter* Splitter = nullptr;
    QWidget* pnLeft = nullptr;
    QTreeView* ShellTreeView = nullptr;
    QProgressBar* pbListing = nullptr;     // busy while a folder or an archive is being read
    QLabel* laListing = nullptr;           // why a folder or an archive could not be read
    QWidget* pnRight = nullptr;
    QWidget* pnTop = nullptr;
    QGroupBox* gbRestore = nullptr;
    QRadioButton* rbFiles = nullptr;
    QRadioButton* rbDirs = nullptr;
    QRadioButton* rbSched = nullptr;
    QWidget* pnDir = nullptr;
    QLabel* laFolder = nullptr;
    QStackedWidget* pcSource = nullptr;
    QWidget* tsFiles = nullptr;
    QWidget* tsDir = nullptr;
    QWidget* tsSched = nullptr;
    QTreeView* ShellListView = nullptr;
    QLabel* laSearch = nullptr;
    QLineEdit* edSearch = nullptr;
    QCheckBox* cbSearchDates = nullptr;
    QWidget* pnSearchDates = nullptr;       // the days of the search, shown while ticked
    QDateEdit* dtpSearchFrom = nullptr;
    QLabel* laSearchAnd = nullptr;
    QDateEdit* dtpSearchTo = nullptr;
    QTreeView* lvSearchResults = nullptr;  // in place of ShellListView while a search is shown
    QLabel* laSearchStatus = nullptr;       // searching, found, stopped
    QAction* itmVersions = nullptr;         // "Versions…" in the lists' context menu
    QPushButton* btCheck = nullptr;
    QPushButton* btPreview = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QDateEdit* dtpRest = nullptr;
    QLabel* laFilter = nullptr;            // the label of edFilter
    QLineEdit* edFilter = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* edDriveId = nullptr;
    QLabel* Label6 = nullptr;
    QWidget* pnStatus = nullptr;
    QLabel* laFile = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QToolButton* btPause = nullptr;
    QLabel* laProgress = nullptr;          // files and bytes done, rate, time left
    QLabel* Label1 = nullptr;
    QLineEdit* edTarget = nullptr;
    QToolButton* btDest = nullptr;
    QGroupBox* gbOverwrite = nullptr;
    QRadioButton* rbOverwriteAll = nullptr;
    QRadioButton* rbOverwriteOlder = nullptr;
    QRadioButton* rbOverwriteNone = nullptr;
    QToolButton* btnTimeSettings = nullptr;
    QCheckBox* cbGZip = nullptr;
    QCheckBox* cbProtected = nullptr;
    QPushButton* btRestore = nullptr;
    QPushButton* btOpenTarget = nullptr;
    QPushButton* btInfo = nullptr;
    QPushButton* btQuit = nullptr;
};

}  // namespace qv
