// The backup tree and the file list over real folders and archives made by Python's zipfile,
// each model checked by QAbstractItemModelTester while its folders load off the window thread.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <unistd.h>

#include "GuiTestUtil.h"
#include "gui/BackupFileModel.h"
#include "gui/BackupTreeModel.h"
#include "gui/ListingService.h"
#include "gui/ZipCatalog.h"
#include "support/TestSupport.h"

using namespace qv;
using namespace qvtest;

namespace {

// An archive with folders that have entries, folders that have none, "./" names and an empty folder.
void MakeArchive(const QString& path) {
    // Python gets the script as one quoted argument and the archive path as sys.argv[1]. The order
    // of the writestr calls matters: the catalog test expects folders and files in the order in
    // which their names first appear here. "sub/" and "emptydir/" are entries of their own, while
    // "sub/deeper", "implied" and "implied/only" exist only as parts of a file's name.
    const std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('top.txt','top')\n"
        "z.writestr('sub/','')\n"
        "z.writestr('sub/x.txt','x'*1000)\n"
        "z.writestr('sub/deeper/y.txt','y')\n"
        "z.writestr('implied/only/z.txt','z')\n"
        "z.writestr('./dot.txt','d')\n"
        "z.writestr('emptydir/','')\n"
        "z.close()\n";
    // qFatal ends the whole program. A QVERIFY here would only leave this helper, and the tests
    // would run on without their archive.
    if (Run("python3 -c " + Quote(script) + " " + Quote(path.toStdString())) != 0) qFatal("python3 zipfile failed");
}

// Reads column 0 in row order, so comparing the result checks the sorting too. It does not start a
// listing: rowCount stays 0 until the parent's rows have arrived, so callers wait for that first.
QStringList ChildNames(const QAbstractItemModel& m, const QModelIndex& parent) {
    QStringList names;
    for (int r = 0; r < m.rowCount(parent); ++r) names << m.index(r, 0, parent).data().toString();
    return names;
}

}  // namespace

// The tests share one folder tree on disk, built once by initTestCase, and each makes its own
// lister and models over it. A test that changes the tree has to put it back for those after it.
// Each test declares the lister before the models that take it, so it is destroyed after them.
class BackupModelTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, and runs none of the others if it fails.
    void initTestCase();
    void CatalogArrangesMembersIntoFolders();
    void TreeShowsFoldersArchivesAndHiddenFolders();
    void TreeOpensArchiveFolders();
    void TreeRevealsMissingPathAsFailure();
    void TreeRefreshListsAgain();
    void DamagedArchiveIsReported();
    void FileListShowsFilesNotArchives();
    void FileListShowsMembersWithTheirPaths();
    void SortingKeepsTheSelection();
    void TypeTexts_data();
    void TypeTexts();

private:
    // Removes the whole tree from disk when the test object is destroyed.
    QTemporaryDir FTmp;
    QString FRoot;
    // Lies inside docs, so the same folder serves to check that the tree shows an archive and the
    // file list leaves it out.
    QString FZip;
};

void BackupModelTest::initTestCase() {
    // Has to come first: without a valid temporary folder the path is empty, and FRoot would
    // become "/backup" at the top of the file system.
    QVERIFY(FTmp.isValid());
    FRoot = FTmp.path() + "/backup";
    // The four files in docs have the sizes 5, 300, 1 and 5000, all different, so sorting by size
    // has one right result. "Zeta.txt" has a capital because a sort by character code would put it
    // before "alpha.txt".
    WriteFile(FRoot + "/docs/readme.txt", "hello");
    WriteFile(FRoot + "/docs/notes.txt.gz", QByteArray(300, 'n'));
    WriteFile(FRoot + "/docs/Zeta.txt", "z");
    WriteFile(FRoot + "/docs/alpha.txt", QByteArray(5000, 'a'));
    WriteFile(FRoot + "/.hidden/h.txt", "h");
    // The kind must come from the file system and not from the ending: this one has to show up as
    // a folder.
    WriteFile(FRoot + "/photos.zip/inside.txt", "a folder named like an archive");
    WriteFile(FRoot + "/bad.zip", "PK this is no archive");
    QDir().mkpath(FRoot + "/Beta");
    FZip = FRoot + "/docs/arch.zip";
    MakeArchive(FZip);
    // The link points to a sibling and not to a folder above itself, so opening every folder in a
    // view comes to an end.
    QVERIFY(::symlink((FRoot + "/docs").toUtf8().constData(), (FRoot + "/link-to-docs").toUtf8().constData()) == 0);
}

void BackupModelTest::CatalogArrangesMembersIntoFolders() {
    auto catalog = TZipCatalog::Read(FZip.toStdString());
    // Renders a folder as "folders|files", so one comparison checks both lists and their order.
    // Folders and Files hold indexes into the catalog's own lists. An entry's name is its whole
    // path in the archive, hence BaseName.
    auto names = [&](const TZipCatalog::TFolder& f) {
        QStringList folders, files;
        for (uint32_t i : f.Folders) folders << QString::fromStdString(catalog->Folders()[i].Name);
        for (uint32_t i : f.Files)
            files << QString::fromStdString(std::string(TZipCatalog::BaseName(catalog->Entries()[i].Name)));
        return folders.join(',') + "|" + files.join(',');
    };
    // "./dot.txt" lands in the root as "dot.txt" and makes no folder named ".". "implied" is there
    // although the archive has no entry for it.
    QCOMPARE(names(catalog->Root()), QStringLiteral("sub,implied,emptydir|top.txt,dot.txt"));
    QVERIFY(catalog->Find("sub") != nullptr);
    // Find takes a folder with or without the slash at its end.
    QCOMPARE(names(*catalog->Find("sub/")), QStringLiteral("deeper|x.txt"));
    QCOMPARE(names(*catalog->Find("implied/only")), QStringLiteral("|z.txt"));
    QCOMPARE(names(*catalog->Find("emptydir")), QStringLiteral("|"));
    QVERIFY(catalog->Find("nothere") == nullptr);
    // Compared by address: the empty name gives the root object itself, while an unknown name
    // gives null.
    QVERIFY(catalog->Find("") == &catalog->Root());
}

void BackupModelTest::TreeShowsFoldersArchivesAndHiddenFolders() {
    TListingService lister;
    TBackupTreeModel model(lister, nullptr, FRoot);
    // The tester listens to the model's signals and reports as test failures, so it also checks
    // the rows that are inserted when a listing arrives later.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Connected before RevealPath so that no signal can be missed, however early it comes.
    QSignalSpy revealed(&model, &TBackupTreeModel::PathRevealed);
    model.RevealPath(FRoot);
    QTRY_VERIFY_WITH_TIMEOUT(!revealed.isEmpty(), 10000);
    const QModelIndex root = revealed.takeFirst().at(0).value<QModelIndex>();
    QCOMPARE(model.PathOf(root), FRoot);
    QCOMPARE(model.rowCount(root), 0);  // not opened yet
    // An unlisted folder claims to have children although it has no rows yet. Without that a view
    // would draw no expander and the user could not open it.
    QVERIFY(model.hasChildren(root));
    // Only starts the listing. The rows arrive while WaitUntil lets events run, and Busy turns
    // false when nothing is outstanding.
    model.fetchMore(root);
    QVERIFY(WaitUntil([&] { return !model.Busy(); }));
    // Sorted without regard to case; the damaged archive is still an archive here.
    QCOMPARE(ChildNames(model, root),
             QStringList({".hidden", "bad.zip", "Beta", "docs", "link-to-docs", "photos.zip"}));
    auto kindOf = [&](const QString& name) { return model.KindOf(model.IndexOf(FRoot + "/" + name)); };
    QCOMPARE(kindOf("photos.zip"), TBrowseKind::bkFolder);
    QCOMPARE(kindOf("bad.zip"), TBrowseKind::bkArchive);
    QCOMPARE(kindOf("link-to-docs"), TBrowseKind::bkFolder);
    // An empty folder loses its expander once listed.
    const QModelIndex beta = model.IndexOf(FRoot + "/Beta");
    model.fetchMore(beta);
    QVERIFY(WaitUntil([&] { return !model.Busy(); }));
    QVERIFY(!model.hasChildren(beta));
}

void BackupModelTest::TreeOpensArchiveFolders() {
    TListingService lister;
    TBackupTreeModel model(lister, nullptr, FRoot);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy revealed(&model, &TBackupTreeModel::PathRevealed);
    // Nothing is loaded yet, so the model has to work its way down through docs, the archive, sub
    // and deeper by itself, crossing from the file system into the archive. The signal carries the
    // index of the last part.
    model.RevealPath(FZip + "/sub/deeper");
    QTRY_VERIFY_WITH_TIMEOUT(!revealed.isEmpty(), 10000);
    const QModelIndex deeper = revealed.takeFirst().at(0).value<QModelIndex>();
    QCOMPARE(model.KindOf(deeper), TBrowseKind::bkZipFolder);
    QCOMPARE(model.PathOf(deeper), FZip + "/sub/deeper");
    // The source path of a folder inside an archive ends with a slash, unlike its PathOf. The
    // archive itself has none, as checked below.
    QCOMPARE(model.SourcePathOf(deeper), FZip + "/sub/deeper/");
    const QModelIndex archive = model.IndexOf(FZip);
    QCOMPARE(model.KindOf(archive), TBrowseKind::bkArchive);
    QCOMPARE(model.SourcePathOf(archive), FZip);
    // The tree sorts by name, where the catalog keeps the archive's order (sub, implied,
    // emptydir). The files in the archive's root do not appear.
    QCOMPARE(ChildNames(model, archive), QStringList({"emptydir", "implied", "sub"}));
    // A place splits the path in two: Archive is the zip file, Inner the folder within it without
    // slashes at either end.
    const TBackupPlace place = model.PlaceOf(deeper);
    QCOMPARE(QString::fromStdString(place.Archive), FZip);
    QCOMPARE(QString::fromStdString(place.Inner), QStringLiteral("sub/deeper"));

    // A view opening every folder on its own keeps the model consistent.
    QTreeView view;
    view.setModel(&model);
    view.expandAll();
    QVERIFY(WaitUntil([&] { return !model.Busy(); }));
}

void BackupModelTest::TreeRevealsMissingPathAsFailure() {
    TListingService lister;
    TBackupTreeModel model(lister, nullptr, FRoot);
    QSignalSpy failed(&model, &TBackupTreeModel::RevealFailed);
    // The archive and "sub" exist and only the last part is missing, yet the signal carries the
    // full path that was asked for.
    model.RevealPath(FZip + "/sub/none");
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
    QCOMPARE(failed.takeFirst().at(0).toString(), FZip + "/sub/none");
    model.RevealPath(QStringLiteral("relative/path"));
    // Checked without waiting: a relative path is refused during the call itself. takeFirst
    // emptied the spy before, so the count of 1 is this failure alone.
    QCOMPARE(failed.count(), 1);
}

void BackupModelTest::TreeRefreshListsAgain() {
    TListingService lister;
    TBackupTreeModel model(lister, nullptr, FRoot);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy revealed(&model, &TBackupTreeModel::PathRevealed);
    model.RevealPath(FRoot + "/Beta");
    QTRY_VERIFY_WITH_TIMEOUT(!revealed.isEmpty(), 10000);
    const QModelIndex beta = model.IndexOf(FRoot + "/Beta");
    model.fetchMore(beta);
    // The first listing must be complete before the new folder is made. Otherwise it could pick up
    // "new" itself, and the test would say nothing about Refresh.
    QVERIFY(WaitUntil([&] { return !model.Busy(); }));
    QCOMPARE(model.rowCount(beta), 0);
    QDir().mkpath(FRoot + "/Beta/new");
    model.Refresh(beta);
    QVERIFY(WaitUntil([&] { return !model.Busy(); }));
    QCOMPARE(ChildNames(model, beta), QStringList({"new"}));
    // Refreshing a folder above one that is still loading drops that listing quietly.
    model.fetchMore(model.IndexOf(FRoot + "/Beta/new"));
    // No wait after the fetchMore above, so its listing may still be running when its folder's row
    // goes away. Indexes are looked up by path again afterwards, since those from before the
    // refresh may be stale.
    model.Refresh(model.IndexOf(FRoot));
    QVERIFY(WaitUntil([&] { return !model.Busy(); }));
    QVERIFY(model.IndexOf(FRoot + "/Beta").isValid());
    // The later tests use the same tree and count on Beta being empty.
    QDir(FRoot + "/Beta/new").removeRecursively();
}

void BackupModelTest::DamagedArchiveIsReported() {
    TListingService lister;
    TBackupTreeModel tree(lister, nullptr, FRoot);
    TBackupFileModel files(lister);
    QSignalSpy revealed(&tree, &TBackupTreeModel::PathRevealed);
    QSignalSpy treeFailed(&tree, &TBackupTreeModel::ListingFailed);
    QSignalSpy listFailed(&files, &TBackupFileModel::ListingFailed);
    tree.RevealPath(FRoot + "/bad.zip");
    // Revealing the damaged archive succeeds because it exists on disk. Its content is read only
    // when fetchMore opens it, and that is where the failure comes from.
    QTRY_VERIFY_WITH_TIMEOUT(!revealed.isEmpty(), 10000);
    const QModelIndex bad = revealed.takeFirst().at(0).value<QModelIndex>();
    tree.fetchMore(bad);
    QTRY_VERIFY_WITH_TIMEOUT(!treeFailed.isEmpty(), 10000);
    QVERIFY(treeFailed.takeFirst().at(0).toString().contains("bad.zip"));
    // After the failure the expander goes away, and the tool tip runs over more than one line.
    QVERIFY(!tree.hasChildren(bad));
    QVERIFY(tree.data(bad, Qt::ToolTipRole).toString().contains('\n'));
    // The file list reads the archive for itself, so it reports the failure through its own signal
    // and stays empty.
    files.SetPlace(tree.PlaceOf(bad));
    QTRY_VERIFY_WITH_TIMEOUT(!listFailed.isEmpty(), 10000);
    QCOMPARE(files.rowCount(), 0);
}

void BackupModelTest::FileListShowsFilesNotArchives() {
    TListingService lister;
    TBackupFileModel model(lister);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy listed(&model, &TBackupFileModel::Listed);
    TBackupPlace docs;
    // With Archive and Inner left empty, a place means a plain folder on disk.
    docs.Path = (FRoot + "/docs").toStdString();
    model.SetPlace(docs);
    QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 10000);
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r) names << model.index(r, TBackupFileModel::colName).data().toString();
    // docs holds five files, but arch.zip belongs to the tree and is left out here.
    QCOMPARE(names, QStringList({"alpha.txt", "notes.txt.gz", "readme.txt", "Zeta.txt"}));
    QCOMPARE(model.SourcePathOf(2), FRoot + "/docs/readme.txt");
    // Sizes count in units of 1024: 5000 / 1024 = 4.883, shown with two decimals.
    QCOMPARE(model.index(0, TBackupFileModel::colSize).data().toString(), QStringLiteral("4.88 kB"));
    QVERIFY(!model.index(0, TBackupFileModel::colDate).data().toString().isEmpty());
    QVERIFY(model.index(1, TBackupFileModel::colType).data().toString().endsWith("(compressed)"));
    // A newer request wins over one still running.
    TBackupPlace hidden;
    hidden.Path = (FRoot + "/.hidden").toStdString();
    // The two requests follow each other with no events handled in between. If the answer for docs
    // were still taken, there would be four rows instead of one.
    model.SetPlace(docs);
    model.SetPlace(hidden);
    QVERIFY(WaitUntil([&] { return !model.Busy(); }));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("h.txt"));
}

void BackupModelTest::FileListShowsMembersWithTheirPaths() {
    TListingService lister;
    TBackupTreeModel tree(lister, nullptr, FRoot);
    TBackupFileModel model(lister);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy revealed(&tree, &TBackupTreeModel::PathRevealed);
    tree.RevealPath(FZip + "/sub");
    QTRY_VERIFY_WITH_TIMEOUT(!revealed.isEmpty(), 10000);
    QSignalSpy listed(&model, &TBackupFileModel::Listed);
    // The way the two models work together: the tree turns an index into a place, and the file
    // list shows that place's files.
    model.SetPlace(tree.PlaceOf(revealed.takeFirst().at(0).value<QModelIndex>()));
    QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 10000);
    // "sub" also contains the folder "deeper", which is no row in the file list.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("x.txt"));
    QCOMPARE(model.SourcePathOf(0), FZip + "/sub/x.txt");
    QCOMPARE(model.index(0, TBackupFileModel::colSize).data().toString(), QStringLiteral("1000 B"));
    // The archive's root: "./dot.txt" is listed and restored without its "." component.
    TBackupPlace root;
    root.Path = FZip.toStdString();
    // Archive equal to Path with an empty Inner stands for the archive's own root.
    root.Archive = root.Path;
    // The spy still holds the signal of the first listing. Without clearing it the wait would end
    // at once and the checks would see the old rows.
    listed.clear();
    model.SetPlace(root);
    QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 10000);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("dot.txt"));
    QCOMPARE(model.SourcePathOf(0), FZip + "/dot.txt");
}

void BackupModelTest::SortingKeepsTheSelection() {
    TListingService lister;
    TBackupFileModel model(lister);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy listed(&model, &TBackupFileModel::Listed);
    TBackupPlace docs;
    docs.Path = (FRoot + "/docs").toStdString();
    model.SetPlace(docs);
    QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 10000);
    // The selection holds persistent indexes, so it follows its row only if the model updates them
    // when it sorts.
    QItemSelectionModel selection(&model);
    selection.select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);  // readme.txt
    model.sort(TBackupFileModel::colSize, Qt::DescendingOrder);
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r) names << model.index(r, 0).data().toString();
    // By size downwards this is 5000, 300, 5, 1, which happens to be the order by name as well.
    // The ascending sort below is the one that really moves the rows, taking readme.txt from row 2
    // to row 1.
    QCOMPARE(names, QStringList({"alpha.txt", "notes.txt.gz", "readme.txt", "Zeta.txt"}));
    model.sort(TBackupFileModel::colSize, Qt::AscendingOrder);
    names.clear();
    for (int r = 0; r < model.rowCount(); ++r) names << model.index(r, 0).data().toString();
    QCOMPARE(names, QStringList({"Zeta.txt", "readme.txt", "notes.txt.gz", "alpha.txt"}));
    const QModelIndexList rows = selection.selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().data().toString(), QStringLiteral("readme.txt"));
}

// Each row gives a name, whether the archive marks the member as encrypted, and the end of the
// expected text. The backup's own ending is taken off first, so "a.txt.gz" is described as a text
// document, and "x.gz" is left with no ending at all.
void BackupModelTest::TypeTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("encryptedMember");
    QTest::addColumn<QString>("ending");  // what the text ends with
    QTest::newRow("gz") << "a.txt.gz" << false << "document (compressed)";
    QTest::newRow("gze") << "a.txt.gze" << false << "document (compressed and encrypted)";
    QTest::newRow("enc") << "a.txt.enc" << false << "document (encrypted)";
    QTest::newRow("member") << "a.txt" << true << "document (encrypted)";
    QTest::newRow("unknown ending") << "data.qqq" << false << "QQQ file";
    QTest::newRow("no ending") << "noext" << false << "File";
    QTest::newRow("only the backup's ending") << "x.gz" << false << "File (compressed)";
}

void BackupModelTest::TypeTexts() {
    QFETCH(QString, name);
    QFETCH(bool, encryptedMember);
    QFETCH(QString, ending);
    const QString text = TBackupFileModel::TypeText(name, encryptedMember);
    // Only the end is compared, which leaves open what stands before "document". The full text is
    // printed on failure.
    QVERIFY2(text.endsWith(ending), qPrintable(text));
}

QTEST_MAIN(BackupModelTest)
#include "BackupModelTest.moc"
