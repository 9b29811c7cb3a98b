// Whole restores driven through the main window: files chosen in the list, Start pressed, every
// question and prompt answered in its own dialog, and the restored files compared with the originals.
// Backups are made at test time by gzip, Python's zipfile and the project's own backup writer.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "GuiTestUtil.h"
#include "WorkerBackupWriter.h"
#include "crypt/AesLib.h"
#include "gui/BackupTreeModel.h"
#include "gui/MainForm.h"
#include "gui/Placement.h"
#include "support/TestSupport.h"

using namespace qv;
using namespace qvtest;
using namespace qvtest::answer;

namespace {

// Encrypts the fixtures and is typed into the prompts, so both sides agree; only other.txt.enc is
// made with a different one.
const char* const kPassword = "right pw";

// Repeatable test data: each byte is the seed plus an offset from 0 to 60. The i / 13 term shifts
// the pattern, so it does not simply repeat every 61 bytes: at i = 13 the offset is (91 + 1) % 61
// = 31 instead of 30. Different seeds give different files, so mixed-up contents show.
QByteArray Bytes(int size, char seed) {
    QByteArray b;
    b.reserve(size);
    for (int i = 0; i < size; ++i) b.push_back(static_cast<char>(seed + (i * 7 + i / 13) % 61));
    return b;
}

}  // namespace

// Qt Test runs the private slots in the order declared: initTestCase once, then init and cleanup
// around each test. The backups below FBackup and the expected bytes are built once and shared, so
// tests must not change them; the form and the target path are new for each test.
class MainWindowRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void FilesModeWithPasswordsAndSummary();
    void SingleFailingFileIsAnErrorBox();
    void DeclinedTargetRestoresNothing();
    void DirectoryModeOfAFolderAndOfAnArchiveFolder();
    void ScheduleModeRestoresNewestCopies();
    void PauseHoldsAndContinueFinishes();
    void StopEndsTheRunAndKeepsTheTarget();
    void ClosingDuringARunStopsItFirst();
    void OptionsChangedDuringARunCountForLaterFiles();

private:
    TMainForm* Form() { return FForm.get(); }
    void ShowForm();
    void OpenFolder(const QString& path);
    void SelectFiles(const QStringList& names);
    void SetTarget(const QString& path);
    void Start();
    bool WaitForIdle(int ms = 60000);

    QTemporaryDir FTmp;
    QString FBackup, FTarget;
    QByteArray FPlain, FGzData, FGzeData, FEncData, FOtherData, FBig;
    std::unique_ptr<TMainForm> FForm;
};

// Builds every backup once. The originals stay in "orig" under their plain names, and the byte
// arrays are kept for comparing. broken.txt.gz loses its last 12 bytes: the 8-byte gzip trailer
// and 4 bytes of the compressed data before it.
void MainWindowRunTest::initTestCase() {
    QVERIFY(FTmp.isValid());
    // Set before any form is created, so configuration looked up through this variable lands in
    // the temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", (FTmp.path() + "/config").toUtf8());
    FBackup = FTmp.path() + "/backup";
    FPlain = Bytes(3000, 'a');
    FGzData = Bytes(70000, 'g');
    FGzeData = Bytes(90000, 'z');
    FEncData = Bytes(5000, 'e');
    FOtherData = Bytes(1000, 'o');
    const QString orig = FTmp.path() + "/orig";
    WriteFile(orig + "/plain.txt", FPlain);
    WriteFile(orig + "/notes.txt", FGzData);
    WriteFile(orig + "/report.doc", FGzeData);
    WriteFile(orig + "/budget.csv", FEncData);
    WriteFile(orig + "/other.txt", FOtherData);
    // This also creates the docs folder, which the shell redirections below need, since ">" makes
    // no folders.
    WriteFile(FBackup + "/docs/plain.txt", FPlain);
    // The line is quoted as a whole for sh, which handles its pipe and redirection; paths inside
    // it carry quotes of their own.
    auto shell = [](const std::string& line) { return Run("sh -c " + Quote(line)); };
    QCOMPARE(shell("gzip -c " + Quote(S(orig + "/notes.txt")) + " > " + Quote(S(FBackup + "/docs/notes.txt.gz"))), 0);
    // A gzip file cut short: its header reads, its body does not.
    QCOMPARE(shell("gzip -c " + Quote(S(orig + "/report.doc")) + " | head -c -12 > " +
                   Quote(S(FBackup + "/docs/broken.txt.gz"))), 0);
    {
        TEncryption engine(kPassword, 0, 0x10000);
        TGzWriteOptions gze;
        // The options only point to the engine, so it has to stay in scope until the backup is
        // written.
        gze.Engine = &engine;
        QVERIFY(WriteGzBackup(S(orig + "/report.doc"), S(FBackup + "/docs/report.doc.gze"), gze));
        QVERIFY(WriteEncBackup(S(orig + "/budget.csv"), S(FBackup + "/docs/budget.csv.enc"), engine));
        // Made with another password: skipped.
        TEncryption other("another", 0, 0x10000);
        QVERIFY(WriteEncBackup(S(orig + "/other.txt"), S(FBackup + "/docs/other.txt.enc"), other));
    }
    // "subway/" begins with the same letters as "sub/", so a match on the bare name would wrongly
    // take it in. "sub/" itself is a folder entry and must not count as a restored file.
    const std::string zip =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('top.txt','top of the archive')\n"
        "z.writestr('sub/','')\n"
        "z.writestr('sub/a.txt','member a '*100)\n"
        "z.writestr('sub/deep/b.txt','member b')\n"
        "z.writestr('subway/c.txt','not below sub')\n"
        "z.close()\n";
    // With python3 -c, sys.argv[0] is "-c", so the archive path arrives as sys.argv[1].
    QCOMPARE(Run("python3 -c " + Quote(zip) + " " + Quote(S(FBackup + "/docs/arch.zip"))), 0);
    // Scheduled backups: two sets, the newer copy of a.txt in BD2; BD3 after the reference day.
    WriteFile(FBackup + "/sched/BD1/a.txt", "old a");
    // Found only in the older set, so a scheduled restore has to go back to BD1 for it while
    // taking a.txt from BD2.
    WriteFile(FBackup + "/sched/BD1/only1.txt", "only in one");
    WriteFile(FBackup + "/sched/BD2/a.txt", "new a");
    WriteFile(FBackup + "/sched/BD3/a.txt", "too new a");
    WriteFile(FBackup + "/sched/XX/x.txt", "not a set that matches");
    // A failed QCOMPARE leaves only this lambda; the failure is recorded, but the stamps after it
    // are still set.
    auto stamp = [&](const QString& rel, const char* when) {
        QCOMPARE(Run("touch -d " + Quote(when) + " " + Quote(S(FBackup + "/sched/" + rel))), 0);
    };
    // Against the reference day 2024-03-02 used by the schedule test, BD1 is one day older, BD2 is
    // from that day and BD3 is seven days later. At 10:00 UTC the local date is the same in nearly
    // all time zones.
    stamp("BD1/a.txt", "2024-03-01 10:00 UTC");
    stamp("BD1/only1.txt", "2024-03-01 10:00 UTC");
    stamp("BD2/a.txt", "2024-03-02 10:00 UTC");
    stamp("BD3/a.txt", "2024-03-09 10:00 UTC");
    stamp("XX/x.txt", "2024-03-01 10:00 UTC");
    // A large file for Pause and Stop: slow enough to press a button while it runs, and stored in
    // many blocks (its data does not compress), so a press lands between two of them.
    {
        const std::vector<uint8_t> data = MakeData(48 * 1024 * 1024, 7, false);
        // The constructor copies the bytes, so FBig stays valid after the vector is gone.
        FBig = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    }
    WriteFile(orig + "/big.bin", FBig);
    {
        TEncryption engine(kPassword, 0, 0x80000);
        TGzWriteOptions gze;
        gze.Engine = &engine;
        gze.Level = 1;
        // Nothing has been put into this folder through WriteFile, so it is made here.
        QDir().mkpath(FBackup + "/large");
        QVERIFY(WriteGzBackup(S(orig + "/big.bin"), S(FBackup + "/large/big.bin.gze"), gze));
    }
}

void MainWindowRunTest::init() {
    // Only named here, not created. Tests that want no question about a missing target make the
    // folder themselves.
    FTarget = FTmp.path() + "/target-" + QString::fromLatin1(QTest::currentTestFunction());
    FForm = std::make_unique<TMainForm>();
    // The form's hook for opening a URL just reports success, so no test launches another program.
    FForm->SetOpenUrl([](const QUrl&) { return true; });
    ShowForm();
}

void MainWindowRunTest::cleanup() {
    // btRestore starts a run when idle and stops one in progress, so it may only be pressed here
    // while InRun() holds.
    if (FForm && FForm->InRun()) {
        // A failed test must not leave a run behind (nor its questions open).
        TDialogScript closeEverything;
        if (FForm->Paused()) FForm->btPauseClick();
        FForm->btRestoreClick();
        WaitForIdle();
    }
    FForm.reset();
}

// As in the other helpers, a failed check returns from the helper only: the calling test
// continues, already marked as failed.
void MainWindowRunTest::ShowForm() {
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

// Takes folders on disk as well as folders inside an archive, such as ".../arch.zip/sub". The cast
// requires the tree to use TBackupTreeModel directly, with no proxy model between. The wait lets
// the tree make the folder current before a test goes on to the file list.
void MainWindowRunTest::OpenFolder(const QString& path) {
    auto* tree = Child<QTreeView>(Form(), "ShellTreeView");
    auto* model = static_cast<TBackupTreeModel*>(tree->model());
    model->RevealPath(path);
    QTRY_COMPARE_WITH_TIMEOUT(model->PathOf(tree->currentIndex()), path, 10000);
}

// Selects rows as a user would: a plain click on the first name replaces the old selection, and
// Ctrl+click adds the others. A name given twice would be toggled off again, which the final count
// catches.
void MainWindowRunTest::SelectFiles(const QStringList& names) {
    auto* list = Child<QTreeView>(Form(), "ShellListView");
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, 10000);
    bool first = true;
    for (const QString& name : names) {
        QModelIndex at;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == name) at = list->model()->index(r, 0);
        QVERIFY2(at.isValid(), qPrintable(name));
        // A row outside the viewport has a rectangle outside it too, and a click there would miss.
        list->scrollTo(at);
        const QPoint p = list->visualRect(at).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier, p);
        first = false;
    }
    QCOMPARE(list->selectionModel()->selectedRows().size(), names.size());
}

void MainWindowRunTest::SetTarget(const QString& path) {
    auto* edit = Child<QLineEdit>(Form(), "edTarget");
    // Clears the old path first; typing alone would insert into it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, path);
}

// Call this only when idle, as the same button stops a run in progress. Follow it with
// WaitForIdle, since the restore may still be going on when the click returns.
void MainWindowRunTest::Start() { ClickChild(Form(), "btRestore"); }

// Gives false on a timeout, so callers wrap it in QVERIFY. It is true at once when no run started,
// which is why the tests also check dialogs and files.
bool MainWindowRunTest::WaitForIdle(int ms) { return WaitUntil([&] { return !Form()->InRun(); }, ms); }

// Six files of different kinds in one run: four are restored, one fails and one is skipped. It
// also pins down how a password is remembered, reused and forgotten between files.
void MainWindowRunTest::FilesModeWithPasswordsAndSummary() {
    OpenFolder(FBackup + "/docs");
    SelectFiles({"plain.txt", "notes.txt.gz", "report.doc.gze", "budget.csv.enc", "other.txt.enc", "broken.txt.gz"});
    SetTarget(FTarget);
    QStringList errors;
    TDialogScript script;
    // In list order: broken.txt.gz, budget.csv.enc, notes.txt.gz, other.txt.enc, plain.txt, report.doc.gze.
    script.Then(Yes())                  // create the target folder
        .Then(Password("wrong"))        // budget.csv.enc: a wrong password first,
        .Then(Password(kPassword))      // then the right one
        .Then(Password(kPassword))      // other.txt.enc: the run's password fails, asked again,
        .Then(Skip())                   // and skipped; the failed password is forgotten,
        .Then(Password(kPassword))      // so report.doc.gze asks again
        .Then(Summary(&errors));
    auto* status = Child<QWidget>(Form(), "pnStatus");
    bool statusSeen = false, pauseEnabled = false;
    QString stopCaption;
    QTimer watch;
    // The panel, Pause and the Stop caption exist only during the run, so they are sampled by a
    // timer, which also fires while a dialog is open. The two flags stay set once seen; the
    // caption keeps its last sample.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (status->isVisible()) {
            statusSeen = true;
            pauseEnabled = pauseEnabled || Child<QToolButton>(Form(), "btPause")->isEnabled();
            stopCaption = Caption(Child<QPushButton>(Form(), "btRestore"));
        }
    });
    watch.start(1);
    Start();
    QVERIFY(WaitForIdle());
    watch.stop();
    const QStringList seen = script.Seen();
    // One question, five password prompts and one summary make 7. The check also protects the
    // indexing below; an unexpected dialog would add two entries, its text and "(unexpected)".
    QVERIFY2(script.Left() == 0 && seen.size() == 7, qPrintable(seen.join('\n')));
    QCOMPARE(seen[0], QStringLiteral("Confirm: Destination directory not found - create?"));
    QVERIFY(seen[1].startsWith("Password: To restore encrypted file:"));
    QVERIFY(seen[1].contains("budget.csv.enc"));
    // The wording tells the cases apart: "To restore encrypted file" means no password was held,
    // "The password entered" means one was tried and failed. So seen[3] shows that the password
    // from budget.csv.enc was reused for other.txt.enc, and seen[5] that it was dropped after the
    // skip.
    QVERIFY(seen[2].startsWith("Password: The password entered for file:"));
    QVERIFY(seen[3].startsWith("Password: The password entered for file:"));
    QVERIFY(seen[3].contains("other.txt.enc"));
    QVERIFY(seen[4].startsWith("Password: The password entered for file:"));
    QVERIFY(seen[5].startsWith("Password: To restore encrypted file:"));
    QVERIFY(seen[5].contains("report.doc.gze"));
    // The skipped other.txt.enc counts neither as copied nor as an error.
    QVERIFY2(seen[6].startsWith("Summary: 4 files copied - 1 errors"), qPrintable(seen[6]));
    // One failed file gives two lines: its path, then the indented reason.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors[0], "Error restoring file: " + FBackup + "/docs/broken.txt.gz");
    QVERIFY(errors[1].startsWith("   "));
    QCOMPARE(ReadFile(FTarget + "/plain.txt"), FPlain);
    QCOMPARE(ReadFile(FTarget + "/notes.txt"), FGzData);
    QCOMPARE(ReadFile(FTarget + "/report.doc"), FGzeData);
    QCOMPARE(ReadFile(FTarget + "/budget.csv"), FEncData);
    QVERIFY(!QFile::exists(FTarget + "/other.txt"));
    // During the run: "Stop", the status panel and Pause; afterwards idle again.
    QVERIFY(statusSeen);
    QVERIFY(pauseEnabled);
    QCOMPARE(stopCaption, QStringLiteral("Stop"));
    QCOMPARE(Caption(Child<QPushButton>(Form(), "btRestore")), QStringLiteral("Start"));
    QVERIFY(!status->isVisible());
    QVERIFY(!Child<QToolButton>(Form(), "btPause")->isEnabled());
    // The target can be opened from the window now.
    QVERIFY(Child<QPushButton>(Form(), "btOpenTarget")->isVisible());
}

void MainWindowRunTest::SingleFailingFileIsAnErrorBox() {
    // One selected file that fails: told at once in a box centred on the screen, not in a list.
    OpenFolder(FBackup + "/docs");
    SelectFiles({"broken.txt.gz"});
    // The folder exists already, so the first dialog is the error and not the question about
    // creating it.
    QDir().mkpath(FTarget);
    SetTarget(FTarget);
    QRect errorAt;
    TDialogScript script;
    script.Then([&](QWidget* d) {
        // Measured before OK is pressed, while the box is still on screen.
        errorAt = d->frameGeometry();
        Press(d, QMessageBox::Ok);
    }).Then(Ok());
    Start();
    QVERIFY(WaitForIdle());
    const QStringList seen = script.Seen();
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen[0].startsWith("Error: "), qPrintable(seen[0]));
    QCOMPARE(seen[1], QStringLiteral("Information: 0 files copied"));
    // Only the horizontal centre is compared, with 3 pixels of tolerance for rounding.
    const QRect area = WorkAreaNear(QPoint(0, 0));
    QVERIFY(qAbs(errorAt.center().x() - area.center().x()) <= 3);
    QVERIFY(!QFile::exists(FTarget + "/broken.txt"));
}

void MainWindowRunTest::DeclinedTargetRestoresNothing() {
    OpenFolder(FBackup + "/docs");
    SelectFiles({"plain.txt"});
    SetTarget(FTarget);
    TDialogScript script;
    script.Then(No());
    Start();
    QVERIFY(WaitForIdle());
    // Comparing the whole list also proves that no summary follows a declined question.
    QCOMPARE(script.Seen(), QStringList{"Confirm: Destination directory not found - create?"});
    QVERIFY(!QDir(FTarget).exists());
    QCOMPARE(Caption(Child<QPushButton>(Form(), "btRestore")), QStringLiteral("Start"));
    QVERIFY(!Child<QPushButton>(Form(), "btOpenTarget")->isVisible());
}

void MainWindowRunTest::DirectoryModeOfAFolderAndOfAnArchiveFolder() {
    // An archive's folder: only what lies below "sub/" (not "subway/").
    OpenFolder(FBackup + "/docs/arch.zip/sub");
    Child<QRadioButton>(Form(), "rbDirs")->click();
    QCOMPARE(Child<QStackedWidget>(Form(), "pcSource")->currentIndex(), 1);
    QDir().mkpath(FTarget);
    SetTarget(FTarget);
    {
        // The block ends this script before script2 is created. With both alive, both timers would
        // see the next dialog, and this one, out of handlers, would reject it.
        TDialogScript script;
        script.Then(Ok());
        Start();
        QVERIFY(WaitForIdle());
        QCOMPARE(script.Seen(), QStringList{"Information: 2 files copied"});
    }
    // Members keep their path from the archive's root, so "sub" appears below the target. The
    // folder on disk further down is restored without its own name: BD2 lands directly in the
    // target.
    QCOMPARE(ReadFile(FTarget + "/sub/a.txt"), QByteArray("member a ").repeated(100));
    QCOMPARE(ReadFile(FTarget + "/sub/deep/b.txt"), QByteArray("member b"));
    QVERIFY(!QFile::exists(FTarget + "/subway"));

    // A folder on disk into the same, now non-empty target: asked first.
    OpenFolder(FBackup + "/sched");
    TDialogScript script2;
    // The directory mode chosen above is still active, so only the folder changes for this second
    // run.
    script2.Then(Yes()).Then(Ok());
    Start();
    QVERIFY(WaitForIdle());
    // All sets count here, whatever their date or name: two files in BD1 and one each in BD2, BD3
    // and XX make 5.
    QCOMPARE(script2.Seen(), (QStringList{"Confirm: Destination directory not empty - start restore anyway?",
                                          "Information: 5 files copied"}));
    QCOMPARE(ReadFile(FTarget + "/BD2/a.txt"), QByteArray("new a"));
}

// Date and mask together leave two files: XX fails the mask, BD3 is later than the chosen day, and
// BD1's a.txt gives way to the newer copy in BD2. only1.txt comes from BD1.
void MainWindowRunTest::ScheduleModeRestoresNewestCopies() {
    OpenFolder(FBackup + "/sched");
    Child<QRadioButton>(Form(), "rbSched")->click();
    QCOMPARE(Child<QStackedWidget>(Form(), "pcSource")->currentIndex(), 2);
    Child<QDateEdit>(Form(), "dtpRest")->setDate(QDate(2024, 3, 2));
    auto* mask = Child<QLineEdit>(Form(), "edFilter");
    mask->selectAll();
    // The first key typed replaces the selected old mask.
    QTest::keyClicks(mask, "BD*");
    SetTarget(FTarget);
    TDialogScript script;
    // Creates the target, confirms the number of files found, then closes the result.
    script.Then(Yes()).Then(Yes()).Then(Ok());
    Start();
    QVERIFY(WaitForIdle());
    const QStringList seen = script.Seen();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[1], QStringLiteral("Confirm: 2 files found - start restore?"));
    QVERIFY2(seen[2].startsWith("Information: 2 of 2 files copied"), qPrintable(seen[2]));
    // Files from different sets are merged straight into the target, without the BD folder names.
    QCOMPARE(ReadFile(FTarget + "/a.txt"), QByteArray("new a"));
    QCOMPARE(ReadFile(FTarget + "/only1.txt"), QByteArray("only in one"));
}

void MainWindowRunTest::PauseHoldsAndContinueFinishes() {
    OpenFolder(FBackup + "/large");
    SelectFiles({"big.bin.gze"});
    QDir().mkpath(FTarget);
    SetTarget(FTarget);
    auto* bar = Child<QProgressBar>(Form(), "ProgressBar");
    auto* pause = Child<QToolButton>(Form(), "btPause");
    TDialogScript script;
    script.Then(Password(kPassword)).Then(Ok());
    Start();
    // Waits for real progress, but gives up as soon as the run is over. The check below then
    // reports a restore that was too fast instead of a plain timeout.
    QVERIFY(WaitUntil([&] { return bar->value() > 0 || !Form()->InRun(); }));
    QVERIFY2(Form()->InRun(), "the file was restored before Pause could be pressed");
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(Form()->Paused());
    QCOMPARE(pause->toolTip(), QStringLiteral("Continue"));
    // Held: the bar stands still while paused.
    QTest::qWait(200);
    const int held = bar->value();
    QTest::qWait(400);
    QCOMPARE(bar->value(), held);
    QVERIFY(Form()->InRun());
    // Beside the bar: items and bytes done, the rate, and the time left of the one file.
    const QString progress = Child<QLabel>(Form(), "laProgress")->text();
    QVERIFY2(progress.startsWith("0 of 1 files done, ") && progress.contains("B at ") && progress.contains(" left"),
             qPrintable(progress));
    // The file must not show under its final name while it is incomplete.
    QVERIFY(!QFile::exists(FTarget + "/big.bin"));
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->toolTip(), QStringLiteral("Pause"));
    QVERIFY(WaitForIdle());
    QCOMPARE(script.Seen().last(), QStringLiteral("Information: 1 files copied"));
    // Compares all 48 MiB, so a block lost or repeated around the pause would show.
    QVERIFY(ReadFile(FTarget + "/big.bin") == FBig);
}

// Stops a run that is meant to replace an existing file: the old content must survive, and nothing
// half-written may stay behind.
void MainWindowRunTest::StopEndsTheRunAndKeepsTheTarget() {
    OpenFolder(FBackup + "/large");
    SelectFiles({"big.bin.gze"});
    QDir().mkpath(FTarget);
    WriteFile(FTarget + "/big.bin", "the user's own");
    SetTarget(FTarget);
    // With overwriting off, the old file would survive even without the stop, and the test would
    // prove nothing.
    Child<QRadioButton>(Form(), "rbOverwriteAll")->click();
    auto* bar = Child<QProgressBar>(Form(), "ProgressBar");
    auto* start = Child<QPushButton>(Form(), "btRestore");
    TDialogScript script;
    script.Then(Password(kPassword)).Then(Ok());
    Start();
    QVERIFY(WaitUntil([&] { return bar->value() > 0 || !Form()->InRun(); }));
    QVERIFY2(Form()->InRun(), "the file was restored before Stop could be pressed");
    // Pause first: Stop must still end the held run.
    QTest::mouseClick(Child<QToolButton>(Form(), "btPause"), Qt::LeftButton);
    QTest::mouseClick(start, Qt::LeftButton);
    // The caption changes back at once, but the button stays disabled until the run has really
    // ended, so no second run can start in between.
    QCOMPARE(Caption(start), QStringLiteral("Start"));
    QVERIFY(!start->isEnabled());  // until the stopped run has ended
    QVERIFY(!Child<QToolButton>(Form(), "btPause")->isEnabled());
    QVERIFY(WaitForIdle(20000));
    QVERIFY(start->isEnabled());
    QCOMPARE(script.Seen().last(), QStringLiteral("Information: 0 files copied"));
    QCOMPARE(ReadFile(FTarget + "/big.bin"), QByteArray("the user's own"));
    // Hidden and system files are listed too, so a leftover temporary file would raise the count
    // above 1.
    QCOMPARE(QDir(FTarget).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// A close request during a run is refused at first but not forgotten: it stops the run, and the
// window then goes away by itself.
void MainWindowRunTest::ClosingDuringARunStopsItFirst() {
    OpenFolder(FBackup + "/large");
    SelectFiles({"big.bin.gze"});
    QDir().mkpath(FTarget);
    SetTarget(FTarget);
    auto* bar = Child<QProgressBar>(Form(), "ProgressBar");
    TDialogScript script;
    script.Then(Password(kPassword)).Then(Ok());
    // Created before Start so that no signal is missed; the count of 1 shows that the run ended
    // exactly once.
    QSignalSpy finished(Form(), &TMainForm::RunFinished);
    Start();
    QVERIFY(WaitUntil([&] { return bar->value() > 0 || !Form()->InRun(); }));
    QVERIFY2(Form()->InRun(), "the file was restored before the window could be closed");
    QVERIFY(!Form()->close());  // not yet: the run is stopped first
    QVERIFY(Form()->isVisible());
    QVERIFY(WaitForIdle(20000));
    QCOMPARE(finished.count(), 1);
    // Hiding may take another pass of the event loop after the run has ended, so the check is
    // retried.
    QTRY_VERIFY(!Form()->isVisible());
    QVERIFY(!QFile::exists(FTarget + "/big.bin"));
}

void MainWindowRunTest::OptionsChangedDuringARunCountForLaterFiles() {
    // Overwrite "Never" at the start; "Always" chosen while the first file's password is asked:
    // the file after it is overwritten.
    OpenFolder(FBackup + "/docs");
    // budget.csv.enc comes first in the list, so its prompt is open before plain.txt has its turn.
    SelectFiles({"budget.csv.enc", "plain.txt"});
    QDir().mkpath(FTarget);
    WriteFile(FTarget + "/plain.txt", "replaced later");
    SetTarget(FTarget);
    // The test depends on this default: had overwriting been on from the start, the change below
    // would show nothing.
    QVERIFY(Child<QRadioButton>(Form(), "rbOverwriteNone")->isChecked());
    TDialogScript script;
    // click() acts on the radio button directly, so the modal prompt in front of the form does not
    // block it. The usual password handler is then built and run on the spot.
    script.Then([&](QWidget* d) {
        Child<QRadioButton>(Form(), "rbOverwriteAll")->click();
        Password(kPassword)(d);
    }).Then(Ok());
    Start();
    QVERIFY(WaitForIdle());
    QCOMPARE(script.Seen().last(), QStringLiteral("Information: 2 files copied"));
    // Under the setting the run began with, "replaced later" would still be there.
    QCOMPARE(ReadFile(FTarget + "/plain.txt"), FPlain);
}

// Supplies main() with a QApplication. The moc output has to be included after it because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MainWindowRunTest)
#include "MainWindowRunTest.moc"
