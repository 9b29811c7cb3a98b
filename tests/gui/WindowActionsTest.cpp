// The window's actions that look at the backup, driven through the real widgets: the search field
// (results as the engine finds them, Esc, restoring what was found), "Check backup", "Preview" (its
// decisions against the restore that follows) and "Versions…" over a schedule layout. Backups are
// made at test time by gzip, Python's zipfile and the project's own backup writer.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "GuiTestUtil.h"
#include "WorkerBackupWriter.h"
#include "crypt/AesLib.h"
#include "gui/BackupTreeModel.h"
#include "gui/MainForm.h"
#include "gui/SearchRunner.h"
#include "gui/VersionFinder.h"
#include "gui/VersionsDialog.h"
#include "restore/BackupSearch.h"
#include "support/TestSupport.h"

using namespace qv;
using namespace qvtest;
using namespace qvtest::answer;

namespace {

// The encrypted fixtures are written with this password and the scripted password dialogs answer
// with it, so both sides change together.
const char* const kPassword = "look pw";

// Sets a file's modification time through the touch command. A time without a zone is read as
// local time, which suits the tests that compare local days; the schedule fixtures name UTC. A
// failed comparison marks the test as failed but returns only from this helper.
void Touch(const QString& path, const char* when) {
    QCOMPARE(Run("touch -d " + Quote(when) + " " + Quote(S(path))), 0);
}

// Every file below `dir` with its size and time: what a run that writes nothing must leave alone.
QStringList Snapshot(const QString& dir) {
    // Folders are listed too, so an added or removed entry shows even where it is an empty folder.
    // Times are compared in whole seconds.
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo i = it.fileInfo();
        out << i.filePath() + " " + QString::number(i.size()) + " " + QString::number(i.lastModified().toSecsSinceEpoch());
    }
    // QDirIterator promises no order, so the lines are sorted to let two snapshots be compared
    // directly.
    out.sort();
    return out;
}

// What the engine finds for a query, by source path.
class TCollect final : public TSearchSink {
public:
    void Found(const TItemRecord& item) override {
        if (item.State == TItemState::isRestored) Sources << QString::fromStdString(item.Source);
        Items.push_back(item);
    }
    // Returning true throughout means that this sink never asks a search to end early.
    bool KeepGoing() override { return true; }
    QStringList Sources;
    std::vector<TItemRecord> Items;
};

// The preview's rows: file -> decision (and reason).
struct TPlanRow {
    QString Decision;
    QString Reason;
    QString Target;  // the file's tooltip
};
// Builds a dialog handler that copies the plan table into `rows` and the counts label into
// `counts`, then clicks OKBtn. Both pointers are captured, so the variables must outlive the
// script. Rows are inserted by file name without clearing the map, so a caller that previews twice
// has to clear it in between.
TDialogScript::THandler Preview(QMap<QString, TPlanRow>* rows, QString* counts) {
    return [rows, counts](QWidget* d) {
        auto* table = Child<QTreeWidget>(d, "lvPlan");
        QVERIFY(table != nullptr);
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = table->topLevelItem(i);
            rows->insert(r->text(0), {r->text(1), r->text(2), r->toolTip(0)});
        }
        *counts = Child<QLabel>(d, "laCounts")->text();
        ClickChild(d, "OKBtn");
    };
}

}  // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function and each data
// row. The backup tree is therefore shared while the window is new each time. Tests must leave the
// backup as it is: a file added to docs, for example, would change the counts expected from the
// searches and from the preview.
class WindowActionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void SearchResultsAreTheEngines_data();
    void SearchResultsAreTheEngines();
    void EscapeStopsTheSearchAndClearingEndsIt();
    void FoundFilesAreRestoredInModeFiles();
    void CheckReportsTheDamagedFileAndWritesNothing();
    void StopEndsACheck();
    void PreviewDecisionsAreWhatTheRestoreDoes();
    void VersionsListsTheCopiesAndRestoresTheChosenOne();
    void TheBaseOfTheSetsIsFoundAboveTheFile_data();
    void TheBaseOfTheSetsIsFoundAboveTheFile();
    void TheActionsAreReachedByKeyboardAndNamed();

private:
    // Borrowed pointer; the window belongs to FForm and is gone after cleanup.
    TMainForm* Form() { return FForm.get(); }
    void OpenFolder(const QString& path);
    void SelectRows(QTreeView* list, const QStringList& names);
    void SetTarget(const QString& path);
    void Search(const QString& mask);
    // Returns false when the run is still going after `ms` milliseconds, so callers wrap it in
    // QVERIFY before they look at results.
    bool WaitForIdle(int ms = 60000) { return WaitUntil([&] { return !Form()->InRun(); }, ms); }
    QStringList Shown(int column = -1);

    // Declared before the form, so it is destroyed after it; the folder with all the fixtures is
    // removed at that point.
    QTemporaryDir FTmp;
    QString FBackup, FTarget;
    QByteArray FGzeData;
    std::unique_ptr<TMainForm> FForm;
};

void WindowActionsTest::initTestCase() {
    QVERIFY(FTmp.isValid());
    // Set before init builds the first window, so that configuration looked up by the XDG rules
    // lies in the temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", (FTmp.path() + "/config").toUtf8());
    FBackup = FTmp.path() + "/backup";
    const QString orig = FTmp.path() + "/orig";
    FGzeData = QByteArray("secret report ").repeated(3000);
    WriteFile(orig + "/report.doc", FGzeData);
    WriteFile(orig + "/Notes.TXT", QByteArray("notes ").repeated(500));
    const QString docs = FBackup + "/docs";
    WriteFile(docs + "/plain.txt", "plain text");
    WriteFile(docs + "/image.png", "not really an image");
    WriteFile(docs + "/sub/deep/old.txt", "an old file");
    WriteFile(docs + "/sub/letter.doc", "a letter");
    // The redirections and pipes below need a shell. A redirection does not create folders, so
    // each target folder must already hold a file made by WriteFile before gzip writes into it.
    auto shell = [](const std::string& line) { return Run("sh -c " + Quote(line)); };
    QCOMPARE(shell("gzip -c " + Quote(S(orig + "/Notes.TXT")) + " > " + Quote(S(docs + "/Notes.TXT.gz"))), 0);
    {
        TEncryption engine(kPassword, 0, 0x10000);
        TGzWriteOptions gze;
        gze.Engine = &engine;
        QVERIFY(WriteGzBackup(S(orig + "/report.doc"), S(docs + "/report.doc.gze"), gze));
        // Nothing has been written to this folder yet, so it is made before the backup writer puts
        // its file there.
        QVERIFY(QDir().mkpath(FBackup + "/stop"));
        QVERIFY(WriteGzBackup(S(orig + "/report.doc"), S(FBackup + "/stop/a.doc.gze"), gze));
    }
    WriteFile(FBackup + "/stop/b.txt", "b");
    WriteFile(FBackup + "/stop/c.txt", "c");
    // The member times are fixed because the date searches count them: top.txt and inner/pic.png
    // fall on 1 May 2024, inner/member.TXT on 1 January 2023. The upper-case TXT is there for the
    // case-insensitive mask.
    const std::string zip =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr(zipfile.ZipInfo('top.txt',(2024,5,1,12,0,0)),'top of the archive')\n"
        "z.writestr(zipfile.ZipInfo('inner/member.TXT',(2023,1,1,12,0,0)),'member '*50)\n"
        "z.writestr(zipfile.ZipInfo('inner/pic.png',(2024,5,1,12,0,0)),'png')\n"
        "z.close()\n";
    QCOMPARE(Run("python3 -c " + Quote(zip) + " " + Quote(S(docs + "/arch.zip"))), 0);
    // These times decide the dated searches. From 30 April to 1 May come plain.txt, letter.doc and
    // report.doc.gze, with two archive members making five; image.png on 2 May and Notes.TXT.gz on
    // 3 May stay out. They are set last, since writing a file renews its time.
    Touch(docs + "/plain.txt", "2024-05-01 12:00");
    Touch(docs + "/image.png", "2024-05-02 12:00");
    Touch(docs + "/sub/deep/old.txt", "2020-01-01 12:00");
    Touch(docs + "/sub/letter.doc", "2024-04-30 12:00");
    Touch(docs + "/Notes.TXT.gz", "2024-05-03 12:00");
    Touch(docs + "/report.doc.gze", "2024-05-01 08:00");

    // A damaged gzip file beside sound ones, for the check.
    const QString check = FBackup + "/check";
    WriteFile(check + "/good.txt", "good");
    QCOMPARE(shell("gzip -c " + Quote(S(orig + "/Notes.TXT")) + " > " + Quote(S(check + "/good.txt.gz"))), 0);
    // A gzip file ends with an 8-byte trailer of checksum and length. Cutting 12 bytes removes the
    // trailer and the last 4 bytes of compressed data, so the file begins soundly and fails only
    // when it is read to its end.
    QCOMPARE(shell("gzip -c " + Quote(S(orig + "/report.doc")) + " | head -c -12 > " + Quote(S(check + "/broken.doc.gz"))), 0);

    // Many files, so that a search is still going when it is stopped.
    for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 300; ++f)
            WriteFile(QStringLiteral("%1/many/d%2/file%3.dat").arg(FBackup).arg(d).arg(f), "x");

    // Scheduled backups with drive folders: a.txt in three sets, the copy in BD3 compressed.
    const QString sched = FBackup + "/sched";
    WriteFile(sched + "/BD1/C/docs/a.txt", "a as of monday");
    WriteFile(sched + "/BD2/C/docs/a.txt", "a as of tuesday");
    WriteFile(orig + "/a.txt", "a as of wednesday");
    WriteFile(sched + "/BD3/C/docs/other.txt", "another file");
    QCOMPARE(shell("gzip -c " + Quote(S(orig + "/a.txt")) + " > " + Quote(S(sched + "/BD3/C/docs/a.txt.gz"))), 0);
    // The three times are a day apart and given in UTC, so they do not depend on the machine's
    // time zone.
    Touch(sched + "/BD1/C/docs/a.txt", "2024-03-04 10:00 UTC");
    Touch(sched + "/BD2/C/docs/a.txt", "2024-03-05 10:00 UTC");
    Touch(sched + "/BD3/C/docs/a.txt.gz", "2024-03-06 10:00 UTC");
}

void WindowActionsTest::init() {
    // One target path per test function, so that no test finds another's restored files. It is
    // only named here; tests that need the folder to exist create it themselves.
    FTarget = FTmp.path() + "/target-" + QString::fromLatin1(QTest::currentTestFunction());
    FForm = std::make_unique<TMainForm>();
    // Replaces the opening of URLs with a stub that reports success, so a test run starts no
    // outside program.
    FForm->SetOpenUrl([](const QUrl&) { return true; });
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

// A test that failed halfway can leave a run going. During a run the start button acts as Stop, so
// its click handler is called and the run waited for before the window is destroyed. The script is
// declared first so that it exists throughout the wait.
void WindowActionsTest::cleanup() {
    if (FForm && FForm->InRun()) {
        TDialogScript closeEverything;
        FForm->btRestoreClick();
        WaitForIdle();
    }
    FForm.reset();
}

// Asks the tree's model to reveal the path, then waits until the tree's current item is that path.
// The path may also lead into an archive, as in docs/arch.zip/inner.
void WindowActionsTest::OpenFolder(const QString& path) {
    auto* tree = Child<QTreeView>(Form(), "ShellTreeView");
    auto* model = static_cast<TBackupTreeModel*>(tree->model());
    model->RevealPath(path);
    QTRY_COMPARE_WITH_TIMEOUT(model->PathOf(tree->currentIndex()), path, 10000);
}

void WindowActionsTest::SelectRows(QTreeView* list, const QStringList& names) {
    // The list may still be filling after the folder or search was opened, so the first rows are
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, 10000);
    bool first = true;
    for (const QString& name : names) {
        QModelIndex at;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == name) at = list->model()->index(r, 0);
        QVERIFY2(at.isValid(), qPrintable(name));
        // A mouse click needs a point inside the viewport, so the row is scrolled into view before
        // its rectangle is taken.
        list->scrollTo(at);
        // The first click without a modifier replaces any earlier selection, and the later ones
        // add to it with Ctrl. The names must differ: a second Ctrl click on the same row would
        // deselect it, and the final count would not match.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                          list->visualRect(at).center());
        first = false;
    }
    QCOMPARE(list->selectionModel()->selectedRows().size(), names.size());
}

// The field is emptied and typed into key by key, because setText would not emit textEdited as
// real typing does.
void WindowActionsTest::SetTarget(const QString& path) {
    auto* edit = Child<QLineEdit>(Form(), "edTarget");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, path);
}

// Types the mask and presses Return, without waiting for results; callers wait on Searching(). An
// empty mask types nothing but still presses Return, which is how a search by days alone is
// started.
void WindowActionsTest::Search(const QString& mask) {
    auto* field = Child<QLineEdit>(Form(), "edSearch");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, mask);
    QTest::keyClick(field, Qt::Key_Return);
}

// The search results as the list shows them: the tooltips are the source paths.
QStringList WindowActionsTest::Shown(int column) {
    auto* list = Child<QTreeView>(Form(), "lvSearchResults");
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        // With the default of -1 the tooltip of column 0 is read; a column number of 0 or more
        // gives the displayed text of that column.
        const QModelIndex i = list->model()->index(r, std::max(column, 0));
        out << (column < 0 ? i.data(Qt::ToolTipRole) : i.data()).toString();
    }
    return out;
}

void WindowActionsTest::SearchResultsAreTheEngines_data() {
    QTest::addColumn<QString>("folder");  // below the backup
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QDate>("from");  // null: no date range
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("expected");
    // *.txt: plain.txt, Notes.TXT.gz (by its restored name), old.txt, two members of the archive.
    QTest::newRow("mask, any case, inside the archive") << "docs" << "*.txt" << QDate() << QDate() << 5;
    QTest::newRow("name as restored") << "docs" << "report.doc" << QDate() << QDate() << 1;
    // Three of the five text files lie in these days: plain.txt and top.txt on the 1st,
    // Notes.TXT.gz on the 3rd. The other two are from 2020 and 2023.
    QTest::newRow("mask and days") << "docs" << "*.txt" << QDate(2024, 5, 1) << QDate(2024, 5, 3) << 3;
    QTest::newRow("days alone") << "docs" << "" << QDate(2024, 4, 30) << QDate(2024, 5, 1) << 5;
    QTest::newRow("nothing matches") << "docs" << "*.xyz" << QDate() << QDate() << 0;
    QTest::newRow("a folder inside an archive") << "docs/arch.zip/inner" << "*" << QDate() << QDate() << 2;
}

void WindowActionsTest::SearchResultsAreTheEngines() {
    QFETCH(QString, folder);
    QFETCH(QString, mask);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, expected);
    OpenFolder(FBackup + "/" + folder);
    auto* dates = Child<QCheckBox>(Form(), "cbSearchDates");
    if (!from.isNull()) {
        // Each data row has a new window, so this one click changes the checkbox from its starting
        // state. A null `from` stands for no range at all, so the rows give either both dates or
        // neither.
        dates->click();
        Child<QDateEdit>(Form(), "dtpSearchFrom")->setDate(from);
        Child<QDateEdit>(Form(), "dtpSearchTo")->setDate(to);
    }
    Search(mask);
    QVERIFY(Child<QTreeView>(Form(), "lvSearchResults")->isVisible());
    QVERIFY(!Child<QTreeView>(Form(), "ShellListView")->isVisible());
    auto* status = Child<QLabel>(Form(), "laSearchStatus");
    // The rows and the status text are final only once the search has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!Form()->Searching(), 10000);
    QCOMPARE(status->text(), QStringLiteral("%1 files found").arg(expected));

    TSearchQuery query;
    query.NameMask = S(mask);
    if (!from.isNull()) {
        // The window's days are local days, from the start of the first to the end of the last.
        query.Times.HasFrom = query.Times.HasTo = true;
        query.Times.From = QDateTime(from, QTime(0, 0)).toSecsSinceEpoch();
        // The end is midnight after the last day. For 3 May this gives 4 May 00:00, so
        // Notes.TXT.gz at noon on the 3rd is found; midnight at the start of the 3rd would leave
        // it out.
        query.Times.To = QDateTime(to.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
    }
    TCollect engine;
    // The same query goes straight to the engine. Both lists are sorted because only the set of
    // files matters here. The fixed count is compared as well, so that the window and the engine
    // cannot agree on a wrong result, such as two empty lists.
    SearchBackup(S(FBackup + "/" + folder), query, engine);
    QStringList shown = Shown();
    shown.sort();
    engine.Sources.sort();
    QCOMPARE(shown, engine.Sources);
    QCOMPARE(shown.size(), expected);
}

void WindowActionsTest::EscapeStopsTheSearchAndClearingEndsIt() {
    OpenFolder(FBackup + "/many");
    auto* list = Child<QTreeView>(Form(), "lvSearchResults");
    auto* runner = Form()->findChild<TSearchRunner*>();
    QVERIFY(runner != nullptr);
    auto* field = Child<QLineEdit>(Form(), "edSearch");
    // Esc as soon as the first results show: the search cannot have ended, since it waits for the
    // window after a few batches, and there are many more files than that.
    static_assert(3000 > (TSearchRunner::kBatchesAhead + 2) * TSearchRunner::kBatchSize);
    int firstBatch = -1;
    // Runs inside the insertion of the first rows, so Esc arrives at the earliest moment that
    // there is something to keep. The guard makes later insertions do nothing, and firstBatch
    // records how many rows were there when Esc was pressed.
    auto stopper = connect(list->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (firstBatch >= 0) return;
        firstBatch = list->model()->rowCount();
        QTest::keyClick(field, Qt::Key_Escape);
    });
    Search("*.dat");
    QTRY_VERIFY_WITH_TIMEOUT(firstBatch > 0, 10000);
    disconnect(stopper);
    // The window must count as no longer searching at once, while the runner behind it may need a
    // moment more and is waited for. Only then is the row count compared, so a batch that was
    // delivered late would show as extra rows.
    QVERIFY(!Form()->Searching());
    QTRY_VERIFY_WITH_TIMEOUT(!runner->Working(), 10000);
    QCOMPARE(list->model()->rowCount(), firstBatch);
    QVERIFY(firstBatch < 3000);
    const QString status = Child<QLabel>(Form(), "laSearchStatus")->text();
    QCOMPARE(status, QStringLiteral("Search stopped: %1 files found").arg(firstBatch));

    // A new search takes the place of the old; Esc when none runs empties the field, and the
    // folder's files are back.
    Search("file1?.dat");
    QTRY_VERIFY_WITH_TIMEOUT(!Form()->Searching(), 10000);
    // In each of the 10 folders the mask matches file10 to file19, which makes 100. Rows left over
    // from the stopped search would raise the number.
    QCOMPARE(list->model()->rowCount(), 100);
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(field->text().isEmpty());
    QTRY_VERIFY(Child<QTreeView>(Form(), "ShellListView")->isVisible());
    QVERIFY(!list->isVisible());
}

void WindowActionsTest::FoundFilesAreRestoredInModeFiles() {
    OpenFolder(FBackup + "/docs");
    Search("*.txt");
    QTRY_VERIFY_WITH_TIMEOUT(!Form()->Searching(), 10000);
    auto* list = Child<QTreeView>(Form(), "lvSearchResults");
    SelectRows(list, {"member.TXT", "old.txt", "Notes.TXT.gz"});
    // The folder is made beforehand, and the script holds just one answer. The exact comparison
    // with Seen() then also proves that no other dialog came up.
    QDir().mkpath(FTarget);
    SetTarget(FTarget);
    TDialogScript script;
    script.Then(Ok());
    ClickChild(Form(), "btRestore");
    QVERIFY(WaitForIdle());
    QCOMPARE(script.Seen(), QStringList{"Information: 3 files copied"});
    // As chosen in a folder's list: files go into the target, members with their folders in the archive.
    QCOMPARE(ReadFile(FTarget + "/inner/member.TXT"), QByteArray("member ").repeated(50));
    QCOMPARE(ReadFile(FTarget + "/old.txt"), QByteArray("an old file"));
    QCOMPARE(ReadFile(FTarget + "/Notes.TXT"), QByteArray("notes ").repeated(500));
}

void WindowActionsTest::CheckReportsTheDamagedFileAndWritesNothing() {
    // Covers the whole temporary folder, so a file written beside the backup or a newly created
    // target would show as well as a change in the backup itself.
    const QStringList before = Snapshot(FTmp.path());
    OpenFolder(FBackup + "/check");
    SetTarget(FTarget);  // not there: a check neither asks about it nor creates it
    QStringList lines, seen;
    {
        TDialogScript script;
        script.Then(Summary(&lines));
        ClickChild(Form(), "btCheck");
        QVERIFY(WaitForIdle());
        seen = script.Seen();
    }
    QCOMPARE(seen.size(), 1);
    // good.txt and good.txt.gz are the two files counted as checked; the damaged one is counted
    // only as an error.
    QVERIFY2(seen[0].startsWith("Summary: 2 files checked - 1 errors"), qPrintable(seen[0]));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], "Error checking file: " + FBackup + "/check/broken.doc.gz");
    // The second line is the reason, indented below the file it belongs to.
    QVERIFY(lines[1].startsWith("   "));
    QCOMPARE(Snapshot(FTmp.path()), before);
    // A check writes no files, so the button for opening the target stays hidden.
    QVERIFY(!Child<QPushButton>(Form(), "btOpenTarget")->isVisible());

    // The files chosen in the list, not the folder: the sound one alone.
    SelectRows(Child<QTreeView>(Form(), "ShellListView"), {"good.txt.gz"});
    TDialogScript script2;
    script2.Then(Ok());
    ClickChild(Form(), "btCheck");
    QVERIFY(WaitForIdle());
    QCOMPARE(script2.Seen(), QStringList{"Information: 1 files checked"});
}

void WindowActionsTest::StopEndsACheck() {
    // Stop pressed while the check asks for the first file's password: the files after it are not
    // checked.
    OpenFolder(FBackup + "/stop");
    SelectRows(Child<QTreeView>(Form(), "ShellListView"), {"a.doc.gze", "b.txt", "c.txt"});
    auto* start = Child<QPushButton>(Form(), "btRestore");
    bool checkDisabled = false;
    TDialogScript script;
    // Stop is clicked before the password is given, while the run is still held by the dialog. In
    // the other order these small files could all be checked before the click arrived. The state
    // of the buttons is noted here and verified after the run.
    script.Then([&](QWidget* d) {
        checkDisabled = !Child<QPushButton>(Form(), "btCheck")->isEnabled() &&
                        !Child<QPushButton>(Form(), "btPreview")->isEnabled();
        QCOMPARE(Caption(start), QStringLiteral("Stop"));
        QTest::mouseClick(start, Qt::LeftButton);
        // Password() returns a handler, which is called directly on the dialog that this one
        // received.
        Password(kPassword)(d);
    }).Then(Ok());
    ClickChild(Form(), "btCheck");
    QVERIFY(WaitForIdle());
    QVERIFY(checkDisabled);
    const QStringList seen = script.Seen();
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].startsWith("Password: "));
    // a.doc.gze may or may not have been checked when Stop took hold; b.txt and c.txt never are.
    QVERIFY2(seen[1] == "Information: 0 files checked" || seen[1] == "Information: 1 files checked", qPrintable(seen[1]));
    QCOMPARE(Caption(start), QStringLiteral("Start"));
    QVERIFY(Child<QPushButton>(Form(), "btCheck")->isEnabled());
}

void WindowActionsTest::PreviewDecisionsAreWhatTheRestoreDoes() {
    // Directory mode over docs, "Only older": a target older than its backup copy is replaced, a
    // newer one kept; the rest is new.
    OpenFolder(FBackup + "/docs");
    Child<QRadioButton>(Form(), "rbDirs")->click();
    Child<QRadioButton>(Form(), "rbOverwriteOlder")->click();
    SetTarget(FTarget);
    QMap<QString, TPlanRow> rows;
    QString counts;
    {
        // No target yet: the preview asks nothing about it and creates nothing.
        TDialogScript script;
        // The password is asked for because docs holds report.doc.gze; the preview dialog follows
        // it.
        script.Then(Password(kPassword)).Then(Preview(&rows, &counts));
        ClickChild(Form(), "btPreview");
        QVERIFY(WaitForIdle());
        QCOMPARE(script.Left(), 0);
        QVERIFY(!QFileInfo::exists(FTarget));
        // The archive in the folder is a file of it here, copied as it is.
        QVERIFY2(rows.size() == 7, qPrintable(QStringList(rows.keys()).join('\n')));
        for (const TPlanRow& r : rows) QCOMPARE(r.Decision, QStringLiteral("New file"));
        QCOMPARE(counts, QStringLiteral("New file: 7"));
    }
    WriteFile(FTarget + "/plain.txt", "older target");
    // The backup's plain.txt is from May 2024, so a target from 2020 is older and is replaced. The
    // letter's target from 2025 is newer than its copy of 30 April 2024 and is kept. Touch follows
    // WriteFile because writing sets the current time.
    Touch(FTarget + "/plain.txt", "2020-01-01 12:00");
    WriteFile(FTarget + "/sub/letter.doc", "newer target");
    Touch(FTarget + "/sub/letter.doc", "2025-01-01 12:00");
    const QStringList before = Snapshot(FTarget);
    // The handler only inserts, so rows of the first preview would otherwise remain and could hide
    // a file absent from the second.
    rows.clear();
    {
        TDialogScript script;
        script.Then(Password(kPassword)).Then(Preview(&rows, &counts));
        ClickChild(Form(), "btPreview");
        QVERIFY(WaitForIdle());
        QCOMPARE(script.Left(), 0);
    }
    QCOMPARE(Snapshot(FTarget), before);
    QCOMPARE(rows.value(FBackup + "/docs/plain.txt").Decision, QStringLiteral("Replace"));
    QCOMPARE(rows.value(FBackup + "/docs/sub/letter.doc").Decision, QStringLiteral("Keep"));
    QVERIFY2(rows.value(FBackup + "/docs/sub/letter.doc").Reason.startsWith("The target is newer by "),
             qPrintable(rows.value(FBackup + "/docs/sub/letter.doc").Reason));
    QCOMPARE(counts, QStringLiteral("New file: 5, Replace: 1, Keep: not newer than the target: 1"));

    // The restore that follows does what the preview said, file by file.
    QMap<QString, QByteArray> targetBefore;
    // Reads each target at the path the preview gave in its tooltip, before the restore can change
    // it. Files that do not exist yet are recorded with the "(missing)" marker compared below.
    for (const TPlanRow& r : rows) targetBefore.insert(r.Target, ReadFile(r.Target));
    TDialogScript script;
    // Unlike the preview, the restore puts a question first, answered with Yes; then come the
    // password and the closing message.
    script.Then(Yes()).Then(Password(kPassword)).Then(Ok());
    ClickChild(Form(), "btRestore");
    QVERIFY(WaitForIdle());
    QCOMPARE(script.Left(), 0);
    // Five new files and one replaced make six; the kept letter is not counted.
    QCOMPARE(script.Seen().last(), QStringLiteral("Information: 6 files copied"));
    const QByteArray missing("(missing)");
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const QByteArray was = targetBefore.value(it->Target);
        const QByteArray now = ReadFile(it->Target);
        // The bytes are held in a variable because `file` points into them and is used by the
        // checks below.
        const QByteArray what = (it.key() + " -> " + it->Target + ": " + it->Decision).toUtf8();
        const char* file = what.constData();
        if (it->Decision == QLatin1String("New file")) QVERIFY2(was == missing && now != missing, file);
        else if (it->Decision == QLatin1String("Replace")) QVERIFY2(was != missing && now != was && now != missing, file);
        else QVERIFY2(it->Decision == QLatin1String("Keep") && now == was, file);
    }
}

void WindowActionsTest::VersionsListsTheCopiesAndRestoresTheChosenOne() {
    const QString sched = FBackup + "/sched";
    OpenFolder(sched + "/BD2/C/docs");
    SelectRows(Child<QTreeView>(Form(), "ShellListView"), {"a.txt"});
    QDir().mkpath(FTarget);
    SetTarget(FTarget);

    TCollect engine;
    // The engine is given the base folder and the path inside each set, and finds the gzip copy in
    // BD3 under the name a.txt too. The dialog has to work out the same base and path from the
    // chosen file alone.
    FindVersions(S(sched), "C/docs/a.txt", TTimeRange{}, engine);
    QCOMPARE(engine.Sources.size(), 3);

    QStringList sets, forms, sources;
    QString below;
    TDialogScript script;
    script.Then([&](QWidget* d) {
        auto* dialog = qobject_cast<TVersionsDialog*>(d);
        QVERIFY(dialog != nullptr);
        // The dialog fills its table while it searches, so the rows are read only after the search
        // has ended.
        QVERIFY(WaitUntil([&] { return !dialog->Searching(); }));
        below = Child<QLabel>(d, "laBelow")->text();
        auto* table = Child<QTreeWidget>(d, "lvVersions");
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            sets << table->topLevelItem(i)->text(TVersionsDialog::colSet);
            forms << table->topLevelItem(i)->text(TVersionsDialog::colStored);
            sources << table->topLevelItem(i)->toolTip(TVersionsDialog::colSet);
        }
        // The copy asked about is chosen to begin with; the monday copy is restored.
        QCOMPARE(table->currentItem()->text(TVersionsDialog::colSet), QStringLiteral("BD2"));
        // Row 0 is BD1, the monday copy. Choosing a row other than the preselected BD2 shows that
        // the restore follows the selection and not the file the dialog was opened for.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->topLevelItem(0)).center());
        ClickChild(d, "btRestoreCopy");
    }).Then(Ok());
    // The action is triggered directly below, so this separately checks that the file list offers
    // it.
    QVERIFY(Child<QTreeView>(Form(), "ShellListView")->actions().contains(Form()->findChild<QAction*>("itmVersions")));
    Form()->findChild<QAction*>("itmVersions")->trigger();
    QVERIFY(WaitForIdle());
    QCOMPARE(script.Left(), 0);
    QCOMPARE(below, "Copies in the backup sets below " + sched + ":");
    QCOMPARE(sets, (QStringList{"BD1", "BD2", "BD3"}));
    QCOMPARE(forms, (QStringList{"plain", "plain", "gzip"}));
    // Neither list is sorted here, so the order of the rows is checked along with their content.
    QCOMPARE(sources, engine.Sources);
    QCOMPARE(script.Seen().last(), QStringLiteral("Information: 1 files copied"));
    QCOMPARE(ReadFile(FTarget + "/a.txt"), QByteArray("a as of monday"));
}

void WindowActionsTest::TheBaseOfTheSetsIsFoundAboveTheFile_data() {
    // Paths below the layouts' folder: the files to make, the file asked about, the base expected
    // ("" for none) and the sets of the copies found.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("sets");
    // x.txt is in all three sets, so all three are listed. y.txt lies beside it in S3 and must not
    // be taken for another copy.
    QTest::newRow("sets without drive folders")
        << QStringList{"flat/S1/x.txt", "flat/S2/x.txt", "flat/S3/x.txt", "flat/S3/y.txt"} << "flat/S2/x.txt"
        << "flat" << QStringList{"S1", "S2", "S3"};
    QTest::newRow("sets with drive folders, one without the file")
        << QStringList{"drv/B1/C/d/x.txt", "drv/B2/C/d/x.txt", "drv/B3/C/d/other.txt"} << "drv/B1/C/d/x.txt"
        << "drv" << QStringList{"B1", "B2"};
    // x.txt.gz would be restored as x.txt, so S1 counts as holding a copy although the stored
    // names differ.
    QTest::newRow("the file by its restored name")
        << QStringList{"gz/S1/x.txt.gz", "gz/S2/x.txt"} << "gz/S2/x.txt" << "gz" << QStringList{"S1", "S2"};
    QTest::newRow("a single copy: the nearest folder is the base")
        << QStringList{"lone/in/z.txt"} << "lone/in/z.txt" << "lone" << QStringList{"in"};
}

void WindowActionsTest::TheBaseOfTheSetsIsFoundAboveTheFile() {
    QFETCH(QStringList, files);
    QFETCH(QString, file);
    QFETCH(QString, base);
    QFETCH(QStringList, sets);
    // Each row gets its own folder, named after its tag with underscores for spaces, so the files
    // of one layout cannot turn up as copies in another.
    const QString root = FTmp.path() + "/layouts/" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    for (const QString& f : files) WriteFile(root + "/" + f, "x");
    TCollect found;
    std::string chosen;
    // Takes only the file's path. The base folder it settles on comes back in `chosen`, and the
    // copies go to the sink.
    const TSearchOutcome outcome = FindCopiesOf(S(root + "/" + file), found, chosen);
    QVERIFY(!outcome.Stopped);
    QCOMPARE(QString::fromStdString(chosen), base.isEmpty() ? QString() : root + "/" + base);
    QStringList got;
    for (const TItemRecord& i : found.Items)
        if (i.State == TItemState::isRestored) got << QString::fromStdString(i.Set);
    // Compared unsorted, so the sets must also come in the expected order.
    QCOMPARE(got, sets);
}

void WindowActionsTest::TheActionsAreReachedByKeyboardAndNamed() {
    OpenFolder(FBackup + "/docs");
    // The range is switched on and a search is run so that the date fields and the result list can
    // take their places in the tab order examined below.
    Child<QCheckBox>(Form(), "cbSearchDates")->click();
    Search("*.txt");
    QTRY_VERIFY_WITH_TIMEOUT(!Form()->Searching(), 10000);
    // Tab from the tree: the check beside the folder, the search row, the results, ... Start, Preview.
    QStringList order;
    QWidget* w = Child<QWidget>(Form(), "ShellTreeView");
    // Follows Qt's focus chain as Tab would, passing over widgets that are hidden or do not accept
    // Tab. It ends on coming round to the tree, and the limit of 60 keeps it finite if that never
    // happens.
    for (int i = 0; i < 60 && w != nullptr; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w && ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisible())) w = w->nextInFocusChain();
        if (w && w->objectName() == QLatin1String("ShellTreeView")) break;
    }
    const QStringList expected{"rbSched", "btCheck", "edSearch", "cbSearchDates", "dtpSearchFrom", "dtpSearchTo",
                               "lvSearchResults", "edTarget", "btRestore", "btPreview", "btQuit"};
    // Checks the relative order only, so other widgets may stand between the expected ones. A
    // missing widget gives -1 from indexOf, which is not greater than `last` even at the start, so
    // it fails as well.
    qsizetype last = -1;
    for (const QString& n : expected) {
        const qsizetype at = order.indexOf(n);
        QVERIFY2(at > last, qPrintable(n + " in " + order.join(',')));
        last = at;
    }
    // Names for screen readers, and a letter for each caption.
    for (const char* n : {"edSearch", "cbSearchDates", "dtpSearchFrom", "dtpSearchTo", "lvSearchResults", "btCheck",
                          "btPreview"}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Child<QWidget>(Form(), n));
        QVERIFY2(a != nullptr && !a->text(QAccessible::Name).trimmed().isEmpty(), n);
    }
    // In Qt captions an ampersand marks the letter used with Alt.
    for (const char* n : {"btCheck", "btPreview", "cbSearchDates"})
        QVERIFY2(Child<QAbstractButton>(Form(), n)->text().contains('&'), n);
    QVERIFY(Child<QLabel>(Form(), "laSearch")->text().contains('&'));
}

// Supplies main() with a QApplication, which widgets need. The class is declared in a .cpp file,
// so the moc output for its Q_OBJECT has to be included after it.
QTEST_MAIN(WindowActionsTest)
#include "WindowActionsTest.moc"
