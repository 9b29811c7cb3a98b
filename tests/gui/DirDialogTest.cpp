// The directory picker and its select dialog, shown modally and answered through their own widgets,
// on real folders in a temporary folder (with a freedesktop trash of its own).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>

#include "GuiTestUtil.h"
#include "core/MountTable.h"
#include "gui/MainForm.h"
#include "gui/SelectDialog.h"
#include "gui/ShellDirDialog.h"
#include "startup/ConfigSettings.h"
#include "startup/IniFile.h"

using namespace qv;
using namespace qvtest;

namespace {

// Makes the parent folders first, because opening a QFile for writing creates the file but no
// folder. So MakeFile(P("doomed/sub/b.txt")) is enough to build the whole chain. An existing file
// is emptied and rewritten, which the settings tests use to replace an ini file. A failed QVERIFY
// leaves only this helper; the calling test is marked as failed but runs on.
void MakeFile(const QString& path, const QByteArray& data = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Answers an error or information box with OK.
void Ok(QWidget* d) { static_cast<QMessageBox*>(d)->button(QMessageBox::Ok)->click(); }

// Answers the dialogs that the picker opens over itself, one handler each, in order, and keeps what
// each said. The picker itself, active again between them, is left alone.
class TNestedDialogs {
public:
    // The picker pointer is only compared with the active modal widget. Handlers are taken from
    // the front, so their order must be the order in which the dialogs appear.
    TNestedDialogs(QWidget* picker, std::vector<TDialogScript::THandler> handlers)
        : FHandlers(std::move(handlers)) {
        // A modal dialog blocks the code that opened it but runs an event loop of its own, and
        // timers still fire there. Polling for the active modal widget therefore finds a dialog
        // while its caller is stuck in it.
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this, picker] {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer ticks many times while one box is open, so the box handled last is skipped
            // until another one takes its place.
            if (modal == nullptr || modal == picker || !modal->isVisible() || modal == FLast) return;
            FLast = modal;
            FSeen << DescribeDialog(modal);
            // With no handler left the dialog is rejected, as the blocked call would otherwise
            // never return. The extra entry in the list tells which dialog it was.
            if (FHandlers.empty()) {
                FSeen << QStringLiteral("(unexpected)");
                static_cast<QDialog*>(modal)->reject();
                return;
            }
            // Taken out of the list before it runs: the handler may itself cause another dialog,
            // and the tick that finds that one must see the next handler at the front.
            TDialogScript::THandler h = std::move(FHandlers.front());
            FHandlers.erase(FHandlers.begin());
            QPointer<QWidget> target(modal);
            // Run from the event loop and not from this tick, so that the timer goes on ticking
            // while a handler waits or has opened a further dialog. With the dialog as context the
            // call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, modal, [h, target] {
                if (target) h(target);
            });
        });
        FTimer.start();
    }
    // One description per dialog in the order of appearance, plus a marker after one that had no
    // handler. The picker has no entry here; Run puts one in front.
    const QStringList& Seen() const { return FSeen; }
    // Handlers not yet used. Zero after the picker has closed means that each expected dialog
    // came.
    int Left() const { return static_cast<int>(FHandlers.size()); }

private:
    std::vector<TDialogScript::THandler> FHandlers;
    QTimer FTimer;
    // A QPointer becomes null when the dialog is destroyed, so a later dialog that happens to get
    // the same address is still seen as a new one.
    QPointer<QWidget> FLast;
    QStringList FSeen;
};

}  // namespace

// Qt Test runs each private slot as a test, once per row where a function of the same name with
// _data fills a table. Most tests build files below FRoot, call Run with one handler per expected
// dialog, and check the disk, the returned folder and the texts afterwards. Checks inside a
// handler return from that lambda only, so the code after Run still executes.
class DirDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ControlsAsLaidOut_data();
    void ControlsAsLaidOut();
    void StartFolderAndRoot_data();
    void StartFolderAndRoot();
    void OkAddsTheDelimiterAndTheHistoryIgnoresCase();
    void CancelLeavesTheFolder();
    void HistoryAndLayoutFromTheSettingsFile();
    void SettingsFoundAgainAfterASave();
    void DefaultFolderThatCannotBeEnteredLeavesTheHistory();
    void NewFolder_data();
    void NewFolder();
    void DeleteDefinitely();
    void DeleteToTheTrash();
    void DeleteRefusedWhereTheProgramWorks_data();
    void DeleteRefusedWhereTheProgramWorks();
    void DeleteCancelled();
    void UpAndRefresh();
    void QuickButtonsSetTheRoot();
    void ShowFilesListsFilesOnly();
    void VanishedFolderIsANotice();
    void RenameInTheFileList_data();
    void RenameInTheFileList();
    void SelectDialogRows_data();
    void SelectDialogRows();
    void SelectDialogResults_data();
    void SelectDialogResults();
    void MainWindowTargetThroughThePicker();

private:
    // Runs Execute with `handlers` answering the picker and the dialogs it opens, in order.
    bool Run(TShellDirDialog& picker, QString& dir, const std::vector<TDialogScript::THandler>& handlers,
             const QString& home = QString(), bool fileView = true, QStringList* seen = nullptr);
    // Waits until the picker's tree shows `path`.
    static bool Shows(TShellDirDialog& picker, const QString& path) {
        // The tree may reach a folder only after some turns of the event loop, so the path is
        // polled. The comparison is exact: the path must be written without a closing delimiter,
        // except for the root itself.
        return WaitUntil([&] { return picker.Path() == path; });
    }
    // Plain joining, nothing is cleaned: P("../outside") keeps its dots and means a folder beside
    // the case folder, in FHome.
    QString P(const QString& rel) const { return FRoot + "/" + rel; }

    // Removes the whole tree when the test object goes, with the home folder, the settings files
    // and the trash in it.
    QTemporaryDir FTmp;
    QString FRoot;     // a fresh folder per test below FTmp
    QString FHome;
    QString FDocs;
    QString FDesktop;
    // The working folder at the start, which cleanup returns to.
    QString FStartDir;
    // Counts the calls of init, so that each test and each data row gets a number of its own.
    int FCase = 0;
};

// Runs once before the tests. The folders and variables must be in place before the first picker
// is made, since it looks up the documents and desktop folders and the trash through them.
void DirDialogTest::initTestCase() {
    QVERIFY(FTmp.isValid());
    FHome = FTmp.path() + "/home";
    FDocs = FHome + "/Docs";
    FDesktop = FHome + "/Desk";
    QDir().mkpath(FDocs);
    QDir().mkpath(FDesktop);
    QDir().mkpath(FHome + "/.local/share");  // the trash goes below it
    qputenv("HOME", FHome.toUtf8());
    qputenv("XDG_CONFIG_HOME", (FHome + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (FHome + "/.local/share").toUtf8());
    // $HOME in these entries is the variable set just above, so they lead to FDocs and FDesktop.
    MakeFile(FHome + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    FStartDir = QDir::currentPath();
}

// Runs before each test function and each of its data rows. The folders are case1, case2 and so
// on, and nothing left by one row can be met by the next.
void DirDialogTest::init() {
    FRoot = FHome + QStringLiteral("/case%1").arg(++FCase);
    QDir().mkpath(FRoot);
}

// DeleteRefusedWhereTheProgramWorks moves the process into its case folder. Going back here, and
// not at the end of that test, also covers a check that failed and returned early.
void DirDialogTest::cleanup() { QDir::setCurrent(FStartDir); }

// The first handler answers the picker, the others the dialogs opened over it, so `handlers` must
// not be empty. `dir` is both the start folder and the result. Returns what Execute returned: true
// for OK, false for Cancel.
bool DirDialogTest::Run(TShellDirDialog& picker, QString& dir, const std::vector<TDialogScript::THandler>& handlers,
                        const QString& home, bool fileView, QStringList* seen) {
    // Both helpers must be armed before Execute, which returns only when the picker has closed.
    TModalAnswer answer(handlers.front());
    TNestedDialogs nested(&picker, std::vector<TDialogScript::THandler>(handlers.begin() + 1, handlers.end()));
    const bool ok = picker.Execute(QStringLiteral("Pick"), true, fileView, home, dir);
    // The entry for the picker makes the positions match the handlers: seen.value(1) is the dialog
    // answered by handlers[1]. Reading with value() gives an empty string for a dialog that never
    // came, so the comparison fails instead of running past the end.
    if (seen) *seen = QStringList{QStringLiteral("picker")} + nested.Seen();
    // qFail marks the test as failed without leaving the function, so the result of Execute still
    // goes back to the caller.
    if (!answer.Answered() || nested.Left() != 0) QTest::qFail("not every dialog came", __FILE__, __LINE__);
    return ok;
}

// ---- layout ----

void DirDialogTest::ControlsAsLaidOut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");  // text, or hint for glyph buttons
    QTest::newRow("spbDesktop") << "spbDesktop" << "Desktop";
    QTest::newRow("spbMyFiles") << "spbMyFiles" << "My Documents";
    QTest::newRow("spbComputer") << "spbComputer" << "Computer";
    QTest::newRow("spbNetwork") << "spbNetwork" << "Network";
    QTest::newRow("Label1") << "Label1" << "Directory:";
    QTest::newRow("cbxFiles") << "cbxFiles" << "Show files";
    QTest::newRow("spbHome") << "spbHome" << "Go to default folder";
    QTest::newRow("spbUp") << "spbUp" << "One folder up";
    QTest::newRow("spbNew") << "spbNew" << "Create new folder";
    QTest::newRow("btbOK") << "btbOK" << "OK";
    QTest::newRow("btbCancel") << "btbCancel" << "Cancel";
}

void DirDialogTest::ControlsAsLaidOut() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TShellDirDialog picker;
    QWidget* w = picker.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QString text;
    // A button without text shows a glyph only, and its hint then stands in for the caption.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text().isEmpty() ? b->toolTip() : b->text();
    else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    // Removes the marks for the keyboard shortcuts, so that the table holds the captions as the
    // user reads them.
    text.remove('&');
    QCOMPARE(text, caption);
    QCOMPARE(picker.windowTitle(), QStringLiteral("Select directory"));
    // These have no caption to compare; it is enough that they exist under the names by which the
    // other tests look them up.
    for (const char* n : {"PanelLeft", "panRoot", "ShellTreeView", "Panel1", "cbxSelectedDir", "Splitter", "PanelRight",
                          "ShellListView"})
        QVERIFY2(picker.findChild<QWidget*>(n), n);
    QCOMPARE(picker.RootKind(), TShellDirDialog::rfMyComputer);
    QVERIFY(!Child<QCheckBox>(&picker, "cbxFiles")->isChecked());
    // The context menu in its order.
    auto* menu = picker.findChild<QMenu*>(QStringLiteral("PopupMenu"));
    QStringList items;
    for (QAction* a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text().remove('&'));
    QCOMPARE(items, (QStringList{"Create folder", "Delete folder", "-", "Update", "Cancel"}));
}

// ---- Execute ----

void DirDialogTest::StartFolderAndRoot_data() {
    QTest::addColumn<QString>("dir");   // relative to the case folder; "-" for empty
    QTest::addColumn<QString>("home");
    QTest::addColumn<int>("root");
    QTest::addColumn<QString>("shown");  // "docs" for the documents folder
    QTest::newRow("both empty: documents") << "-" << "-" << int(TShellDirDialog::rfPersonal) << "docs";
    QTest::newRow("existing folder") << "a/b" << "-" << int(TShellDirDialog::rfMyComputer) << "a/b";
    QTest::newRow("empty dir: home") << "-" << "a" << int(TShellDirDialog::rfMyComputer) << "a";
    // The home folder replaces an empty start folder only. A start folder that is given but
    // missing leads to the documents, although the home folder "a" exists.
    QTest::newRow("vanished folder: documents") << "gone" << "a" << int(TShellDirDialog::rfPersonal) << "docs";
    QTest::newRow("a file: documents") << "file.txt" << "-" << int(TShellDirDialog::rfPersonal) << "docs";
}

// Each row starts the picker with one pair of start and home folder, checks the folder, root and
// edit field it comes up with, and cancels.
void DirDialogTest::StartFolderAndRoot() {
    QFETCH(QString, dir);
    QFETCH(QString, home);
    QFETCH(int, root);
    QFETCH(QString, shown);
    QDir().mkpath(P("a/b"));
    // Needed for the last row: a path that exists but is not a folder is treated like a missing
    // one.
    MakeFile(P("file.txt"));
    const QString expected = shown == "docs" ? FDocs : P(shown);
    TShellDirDialog picker;
    QString d = dir == "-" ? QString() : P(dir);
    const QString before = d;
    const bool ok = Run(picker, d,
                        {[&](QWidget* w) {
                            QVERIFY(Shows(picker, expected));
                            QCOMPARE(int(picker.RootKind()), root);
                            QCOMPARE(Child<QComboBox>(w, "cbxSelectedDir")->currentText(), expected);
                            ClickChild(w, "btbCancel");
                        }},
                        home == "-" ? QString() : P(home));
    QVERIFY(!ok);
    // Cancel must leave the caller's string alone even in the rows where the picker showed another
    // folder than the one passed in.
    QCOMPARE(d, before);
}

void DirDialogTest::OkAddsTheDelimiterAndTheHistoryIgnoresCase() {
    QDir().mkpath(P("Restore"));
    TShellDirDialog picker;
    QString d = P("Restore");
    QVERIFY(Run(picker, d, {[&](QWidget* w) {
                    QVERIFY(Shows(picker, P("Restore")));
                    ClickChild(w, "btbOK");
                }}));
    // The result ends with the delimiter, while the history keeps the same folder without it.
    QCOMPARE(d, P("Restore/"));
    QCOMPARE(picker.History(), QStringList{P("Restore")});
    // Typed in another case: the same entry.
    d = P("Restore");
    QVERIFY(Run(picker, d, {[&](QWidget* w) {
                    QVERIFY(Shows(picker, P("Restore")));
                    auto* field = Child<QComboBox>(w, "cbxSelectedDir");
                    // Only "Restore" was made on disk. The typed spelling comes back as the
                    // result, but the history recognises the entry and keeps its first spelling.
                    field->setEditText(P("restore"));
                    ClickChild(w, "btbOK");
                }}));
    QCOMPARE(d, P("restore/"));
    QCOMPARE(picker.History(), QStringList{P("Restore")});
    // The root stays as it is, with its delimiter.
    d = "/";
    QVERIFY(Run(picker, d, {[&](QWidget* w) {
                    QVERIFY(Shows(picker, "/"));
                    ClickChild(w, "btbOK");
                }}));
    QCOMPARE(d, QStringLiteral("/"));
}

// The field holds another path when Escape is pressed, so this also shows that typed text reaches
// neither the result nor the history without OK.
void DirDialogTest::CancelLeavesTheFolder() {
    TShellDirDialog picker;
    QString d = FRoot;
    QVERIFY(!Run(picker, d, {[&](QWidget* w) {
                     QVERIFY(Shows(picker, FRoot));
                     Child<QComboBox>(w, "cbxSelectedDir")->setEditText("/elsewhere");
                     QTest::keyClick(w, Qt::Key_Escape);
                 }}));
    QCOMPARE(d, FRoot);
    QVERIFY(picker.History().isEmpty());
}

// ---- settings ----

void DirDialogTest::HistoryAndLayoutFromTheSettingsFile() {
    const QString ini = P("s.ini");
    QString lines = "[DirDialog]\nFileview=1\nDirWidth=420\nFileWidth=300\nHeight=350\nLeft=33\nTop=44\nKeep=me\n";
    // Writes History0 to History19, more than the picker takes. None of these folders exists,
    // which shows that loading does not drop missing ones.
    for (int i = 0; i < 20; ++i) lines += QStringLiteral("History%1=%2\n").arg(i).arg(P(QString::number(i)));
    MakeFile(ini, lines.toUtf8());
    TShellDirDialog picker;
    QVERIFY(Child<QComboBox>(&picker, "cbxSelectedDir")->count() == 0);
    picker.LoadFromIni(ini, "DirDialog");
    // Loading stops after 15 entries, so the last one kept is number 14.
    QCOMPARE(picker.History().size(), 15);
    QCOMPARE(picker.History().last(), P("14"));
    QCOMPARE(picker.pos(), QPoint(33, 44));
    QCOMPARE(picker.height(), 350);
    QVERIFY(Child<QCheckBox>(&picker, "cbxFiles")->isChecked());
    QDir().mkpath(P("chosen"));
    QString d = P("chosen");
    QVERIFY(Run(picker, d, {[&](QWidget* w) {
                    QVERIFY(Shows(picker, P("chosen")));
                    QVERIFY(Child<QWidget>(w, "PanelRight")->isVisible());
                    // With a history the field is a real drop-down list;
                    // SettingsFoundAgainAfterASave checks the other case.
                    QVERIFY(!Child<QComboBox>(w, "cbxSelectedDir")->property("simpleStyle").toBool());
                    ClickChild(w, "btbOK");
                }}));
    QVERIFY(picker.SaveToIni());
    TIniFile file(ini.toStdString());
    file.Load();
    // The chosen folder is appended as the 16th entry, number 15, and is written although loading
    // reads only 0 to 14.
    QCOMPARE(QString::fromStdString(file.ReadString("DirDialog", "History15", "")), P("chosen"));
    // Saving changes the picker's own keys and leaves an unknown key in the same section as it
    // was.
    QCOMPARE(QString::fromStdString(file.ReadString("DirDialog", "Keep", "")), QStringLiteral("me"));
    TShellDirDialog again;
    again.LoadFromIni(ini, "DirDialog");
    // Follows from the two limits: entry 15 is in the file, but loading stops at entry 14.
    QVERIFY(!again.History().contains(P("chosen")));
}

void DirDialogTest::SettingsFoundAgainAfterASave() {
    const QString ini = P("none-yet.ini");
    QDir().mkpath(P("x"));
    QPoint where;
    {
        // Nothing in this block calls SaveToIni. The settings are written when the picker is
        // destroyed at the closing brace, which is why it has a scope of its own.
        TShellDirDialog picker;
        picker.LoadFromIni(ini, "DirDialog");  // no file yet: written all the same at the end
        QString d = P("x");
        QVERIFY(Run(picker, d, {[&](QWidget* w) {
                        QVERIFY(Shows(picker, P("x")));
                        // No history: a plain field without drop-down.
                        QVERIFY(Child<QComboBox>(w, "cbxSelectedDir")->property("simpleStyle").toBool());
                        Child<QCheckBox>(w, "cbxFiles")->click();
                        QVERIFY(Child<QWidget>(w, "PanelRight")->isVisible());
                        ClickChild(w, "btbOK");
                    }}));
        // Moved after the picker has closed, so the saved position must be the one at destruction
        // and not the one at OK.
        picker.move(120, 130);
        where = picker.frameGeometry().topLeft();  // the outer position is kept
    }
    QVERIFY(QFile::exists(ini));
    TShellDirDialog back;
    back.LoadFromIni(ini, "DirDialog");
    QCOMPARE(back.History(), QStringList{P("x")});
    QCOMPARE(back.pos(), where);
    QVERIFY(Child<QCheckBox>(&back, "cbxFiles")->isChecked());
    // Top 0: centred on the screen.
    MakeFile(ini, "[DirDialog]\nTop=0\nLeft=5\n");
    TShellDirDialog centred;
    centred.LoadFromIni(ini, "DirDialog");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A stored top of 0 means no position, and the stored left of 5 is then ignored as well. On a
    // screen 1000 wide a picker 400 wide would start at (1000 - 400) / 2 = 300.
    QCOMPARE(centred.pos(), QPoint((screen.width() - centred.width()) / 2, (screen.height() - centred.height()) / 2));
}

// ---- buttons ----

void DirDialogTest::DefaultFolderThatCannotBeEnteredLeavesTheHistory() {
    const QString ini = P("s.ini");
    const QString locked = P("locked");
    // An ordinary folder that can be entered, in spite of its name. The one that cannot be entered
    // is "gone", which is never made.
    QDir().mkpath(locked);
    MakeFile(ini, QStringLiteral("[DirDialog]\nHistory0=%1\nHistory1=%2\n").arg(P("gone"), locked).toUtf8());
    TShellDirDialog picker;
    picker.LoadFromIni(ini, "DirDialog");
    QCOMPARE(picker.History().size(), 2);
    QStringList seen;
    QString d = FRoot;
    Run(picker, d,
        {[&](QWidget* w) {
             auto* home = Child<QToolButton>(w, "spbHome");
             QVERIFY(home->isVisible());
             QCOMPARE(home->toolTip(), "Default: " + P("gone"));
             // The error box opens inside this click and is answered by the second handler, so the
             // history can be checked on the next line.
             home->click();
             // The failed folder is expected to leave the history at once, and the other entry
             // must stay.
             QCOMPARE(picker.History(), QStringList{locked});
             ClickChild(w, "btbCancel");
         },
         Ok},
        P("gone"), true, &seen);
    QCOMPARE(seen.value(1), "Error: Directory not found:\n" + P("gone") + "!");
    // A folder that exists: the tree goes there.
    d = FRoot;
    Run(picker, d, {[&](QWidget* w) {
                        QVERIFY(Shows(picker, FRoot));
                        Child<QToolButton>(w, "spbHome")->click();
                        QVERIFY(Shows(picker, locked));
                        ClickChild(w, "btbCancel");
                    }},
        locked);
    // No default folder: no button.
    d = FRoot;
    // Run passes an empty home folder by default, and the button is then hidden.
    Run(picker, d, {[&](QWidget* w) {
        QVERIFY(!Child<QToolButton>(w, "spbHome")->isVisible());
        ClickChild(w, "btbCancel");
    }});
}

void DirDialogTest::NewFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("made");      // the tree goes to it
    QTest::newRow("new") << "fresh" << true;
    QTest::newRow("nested") << "one/two" << true;
    // A folder that is already there is no error: the tree simply goes to it.
    QTest::newRow("existing folder") << "there" << true;
    QTest::newRow("existing file") << "file.txt" << false;
    // The dots would lead out of the folder shown, so the name is refused although the file system
    // could create it.
    QTest::newRow("parent") << "../outside" << false;
    // The usual Linux file systems allow at most 255 bytes per name, so creating a name of 300
    // fails on disk.
    QTest::newRow("too long") << QString(300, 'n') << false;
}

// The first handler clicks the button and waits for the tree; the second answers the name prompt
// that this click opens. A refused name needs a third one for the error box.
void DirDialogTest::NewFolder() {
    QFETCH(QString, name);
    QFETCH(bool, made);
    QDir().mkpath(P("there"));
    MakeFile(P("file.txt"));
    TShellDirDialog picker;
    QString d = FRoot;
    QStringList seen;
    std::vector<TDialogScript::THandler> handlers{
        [&](QWidget* w) {
            QVERIFY(Shows(picker, FRoot));
            Child<QToolButton>(w, "spbNew")->click();
            if (made) QVERIFY(Shows(picker, P(name)));
            ClickChild(w, "btbCancel");
        },
        [&](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            QVERIFY(input);
            // The prompt shows in its title the folder in which the new one will be made.
            QCOMPARE(input->windowTitle(), FRoot);
            QCOMPARE(input->labelText(), QStringLiteral("New subdirectory:"));
            QVERIFY(input->textValue().isEmpty());
            input->setTextValue(name);
            input->accept();
        }};
    if (!made) handlers.push_back(Ok);
    Run(picker, d, handlers, QString(), true, &seen);
    if (made) {
        QVERIFY(QFileInfo(P(name)).isDir());
        // The picker and the prompt only: success is not announced by a further box.
        QCOMPARE(seen.size(), 2);
    } else {
        QCOMPARE(seen.value(2), "Error: Could not create directory:\n" + P(name) + "!");
        // P("../outside") starts in the case folder, which lies directly in FHome, so this is
        // where the folder would have appeared.
        QVERIFY(!QFileInfo::exists(FHome + "/outside"));
    }
}

// Answers the choice dialog with its first button. The tree holds two folders, doomed and sub, and
// three files, a.txt, .hidden and b.txt, which gives the numbers in the message; the folder itself
// and the hidden file count too.
void DirDialogTest::DeleteDefinitely() {
    MakeFile(P("doomed/a.txt"));
    MakeFile(P("doomed/.hidden"));
    MakeFile(P("doomed/sub/b.txt"));
    QStringList seen;
    TShellDirDialog picker;
    QString d = P("doomed");
    Run(picker, d,
        {[&](QWidget* w) {
             QVERIFY(Shows(picker, P("doomed")));
             w->findChild<QAction*>(QStringLiteral("itmDelete"))->trigger();
             QVERIFY(Shows(picker, FRoot));  // moved up before the folder went
             // The deleted folder was the only one in FRoot, so the current node must end up
             // without children. The model may drop the row a little later, hence the wait.
             QVERIFY(WaitUntil([&] {
                 auto* tree = Child<QTreeView>(w, "ShellTreeView");
                 return tree->model()->rowCount(tree->currentIndex()) == 0;
             }));
             ClickChild(w, "btbCancel");
         },
         [&](QWidget* w) {
             QCOMPARE(w->windowTitle(), QStringLiteral("Delete directory"));
             QCOMPARE(Child<QLabel>(w, "lbCaption")->text(), "Delete \"" + P("doomed") + "\"");
             QVERIFY(Child<QLabel>(w, "lbCaption")->font().bold());
             ClickChild(w, "Button0");
         },
         Ok},
        QString(), true, &seen);
    QCOMPARE(seen.value(2), QStringLiteral("Information: 2 directories with 3 files deleted!"));
    QVERIFY(!QFileInfo::exists(P("doomed")));
}

// The second button moves the folder to the trash. The test then looks there for the content, not
// just for the absence of the old path.
void DirDialogTest::DeleteToTheTrash() {
    MakeFile(P("old/a.txt"), "keep me");
    QStringList seen;
    TShellDirDialog picker;
    QString d = P("old");
    Run(picker, d,
        {[&](QWidget* w) {
             QVERIFY(Shows(picker, P("old")));
             w->findChild<QAction*>(QStringLiteral("itmDelete"))->trigger();
             ClickChild(w, "btbCancel");
         },
         [&](QWidget* w) { ClickChild(w, "Button1"); },
         Ok},
        QString(), true, &seen);
    QCOMPARE(seen.value(2), "Information: " + P("old") + " moved to Recycle Bin!");
    QVERIFY(!QFileInfo::exists(P("old")));
    // In the user's trash below $XDG_DATA_HOME, with its restore information.
    const QString trash = FHome + "/.local/share/Trash";
    QDir files(trash + "/files");
    // Searched by pattern, because a trash may change a name that is already taken. One match is
    // expected, as no other test puts a folder of this name there.
    const QStringList names = files.entryList({"old*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(names.size(), 1);
    QFile kept(files.filePath(names.front()) + "/a.txt");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    // A freedesktop trash keeps each item as a pair: files/NAME for the data and
    // info/NAME.trashinfo for the original path and the time.
    QVERIFY(QFile::exists(trash + "/info/" + names.front() + ".trashinfo"));
}

void DirDialogTest::DeleteRefusedWhereTheProgramWorks_data() {
    QTest::addColumn<QString>("selected");
    QTest::newRow("the current folder") << "work/here";
    // Deleting the parent would take the working folder with it, so it must be refused just the
    // same.
    QTest::newRow("its parent") << "work";
}

void DirDialogTest::DeleteRefusedWhereTheProgramWorks() {
    QFETCH(QString, selected);
    QDir().mkpath(P("work/here"));
    // Moves the whole test process; cleanup moves it back.
    QVERIFY(QDir::setCurrent(P("work/here")));
    QStringList seen;
    TShellDirDialog picker;
    QString d = P(selected);
    Run(picker, d,
        {[&](QWidget* w) {
             QVERIFY(Shows(picker, P(selected)));
             w->findChild<QAction*>(QStringLiteral("itmDelete"))->trigger();
             // The refusal must come before the tree moves up, which it does only for a deletion
             // that goes ahead.
             QCOMPARE(picker.Path(), P(selected));
             ClickChild(w, "btbCancel");
         },
         Ok},
        QString(), true, &seen);
    // Position 1 would be the choice dialog if it had come, so this also shows that the user is
    // not asked first.
    QCOMPARE(seen.value(1), "Error: The program works in this folder, so it cannot be deleted:\n" + P(selected));
    QVERIFY(QFileInfo(P("work/here")).isDir());
}

void DirDialogTest::DeleteCancelled() {
    QDir().mkpath(P("stays"));
    TShellDirDialog picker;
    QString d = P("stays");
    Run(picker, d,
        {[&](QWidget* w) {
             QVERIFY(Shows(picker, P("stays")));
             w->findChild<QAction*>(QStringLiteral("itmDelete"))->trigger();
             // After Escape in the choice dialog the picker stays at the folder, unlike in
             // DeleteDefinitely, where it has moved to the parent.
             QCOMPARE(picker.Path(), P("stays"));
             ClickChild(w, "btbCancel");
         },
         [&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }});
    QVERIFY(QFileInfo(P("stays")).isDir());
}

void DirDialogTest::UpAndRefresh() {
    QDir().mkpath(P("a/b"));
    TShellDirDialog picker;
    QString d = P("a/b");
    Run(picker, d, {[&](QWidget* w) {
        QVERIFY(Shows(picker, P("a/b")));
        ClickChild(w, "spbUp");
        // Compared without waiting: going up changes the path within the click itself.
        QCOMPARE(picker.Path(), P("a"));
        QCOMPARE(Child<QComboBox>(w, "cbxSelectedDir")->currentText(), P("a"));
        // A folder made behind the picker's back shows after F5.
        QDir().mkpath(P("a/later"));
        auto* tree = Child<QTreeView>(w, "ShellTreeView");
        QTest::keyClick(tree, Qt::Key_F5);
        // Two children are expected, "b" from the start and "later" from just now.
        QVERIFY(WaitUntil([&] { return tree->model()->rowCount(tree->currentIndex()) == 2; }));
        ClickChild(w, "btbCancel");
    }});
    // From the top of the documents: the whole computer, at the folder above.
    d.clear();
    // The same picker again, now with neither start nor home folder, so it must change its root
    // from the computer to the documents.
    Run(picker, d, {[&](QWidget* w) {
        QVERIFY(Shows(picker, FDocs));
        QCOMPARE(picker.RootKind(), TShellDirDialog::rfPersonal);
        // The documents folder is the top of this tree and has no parent in it. Going up therefore
        // has to switch the root before FHome can be shown.
        ClickChild(w, "spbUp");
        QVERIFY(Shows(picker, FHome));
        QCOMPARE(picker.RootKind(), TShellDirDialog::rfMyComputer);
        ClickChild(w, "btbCancel");
    }});
}

void DirDialogTest::QuickButtonsSetTheRoot() {
    TShellDirDialog picker;
    QString d = FRoot;
    Run(picker, d, {[&](QWidget* w) {
        QVERIFY(Shows(picker, FRoot));
        ClickChild(w, "spbDesktop");
        QCOMPARE(picker.RootFolders(), QStringList{FDesktop});
        QCOMPARE(picker.Path(), FDesktop);
        ClickChild(w, "spbMyFiles");
        QCOMPARE(picker.RootFolders(), QStringList{FDocs});
        ClickChild(w, "spbComputer");
        QCOMPARE(picker.RootFolders(), QStringList{"/"});
        ClickChild(w, "spbNetwork");
        QCOMPARE(picker.RootKind(), TShellDirDialog::rfNetwork);
        // What is mounted depends on the machine, so the picker is compared with the mount table
        // itself and the notice is checked only when that table is empty.
        QStringList mounts;
        for (const std::string& m : NetworkMounts()) mounts << QString::fromStdString(m);
        QCOMPARE(picker.RootFolders(), mounts);
        auto* notice = Child<QLabel>(w, "laNotice");
        if (mounts.isEmpty()) {
            QCOMPARE(Child<QTreeView>(w, "ShellTreeView")->model()->rowCount(), 0);
            QVERIFY(notice->isVisible());
            QCOMPARE(notice->text(), QStringLiteral("No network file systems are mounted."));
        }
        ClickChild(w, "btbCancel");
    }});
}

void DirDialogTest::ShowFilesListsFilesOnly() {
    MakeFile(P("f/visible.txt"));
    MakeFile(P("f/.hidden"));
    MakeFile(P("f/pack.zip"), "not really a zip");
    QDir().mkpath(P("f/folder"));
    TShellDirDialog picker;
    QString d = P("f");
    Run(picker, d, {[&](QWidget* w) {
        QVERIFY(Shows(picker, P("f")));
        auto* files = Child<QCheckBox>(w, "cbxFiles");
        auto* right = Child<QWidget>(w, "PanelRight");
        QVERIFY(files->isVisible());
        QVERIFY(!right->isVisible());
        const int narrow = w->width();
        files->click();
        QVERIFY(right->isVisible());
        const int wide = w->width();
        // The window itself must grow when the file list opens, not just divide its old width. The
        // 100 pixels are a lower bound, as the exact width of the list is not fixed here.
        QVERIFY(wide > narrow + 100);
        auto* list = Child<QTreeView>(w, "ShellListView");
        // Three files, one of them hidden; the subfolder must not be counted.
        QVERIFY(WaitUntil([&] { return list->model()->rowCount() == 3; }));
        QStringList names;
        for (int r = 0; r < 3; ++r) names << list->model()->index(r, 0).data().toString();
        QCOMPARE(names, (QStringList{".hidden", "pack.zip", "visible.txt"}));
        // The tree has the folder, not the archive.
        auto* tree = Child<QTreeView>(w, "ShellTreeView");
        // The one child is "folder". A second row would mean that the archive is shown as a
        // folder.
        QVERIFY(WaitUntil([&] { return tree->model()->rowCount(tree->currentIndex()) == 1; }));
        files->click();
        QVERIFY(!right->isVisible());
        QVERIFY(w->width() < wide - 100);
        ClickChild(w, "btbCancel");
    }});
    // Without the file view the switch is not offered.
    Run(picker, d, {[&](QWidget* w) {
                        QVERIFY(!Child<QCheckBox>(w, "cbxFiles")->isVisible());
                        QVERIFY(!Child<QWidget>(w, "PanelRight")->isVisible());
                        ClickChild(w, "btbCancel");
                    }},
        QString(), false);
}

void DirDialogTest::VanishedFolderIsANotice() {
    QDir().mkpath(P("v/inner"));
    TShellDirDialog picker;
    QString d = P("v");
    Run(picker, d, {[&](QWidget* w) {
        QVERIFY(Shows(picker, P("v")));
        auto* tree = Child<QTreeView>(w, "ShellTreeView");
        // Waits until the tree has read the folder, so that the removal hits a node that is
        // already filled.
        QVERIFY(WaitUntil([&] { return tree->model()->rowCount(tree->currentIndex()) == 1; }));
        // Deleted directly on disk, so the picker has to find out by itself when it is told to
        // update.
        QVERIFY(QDir(P("v")).removeRecursively());
        w->findChild<QAction*>(QStringLiteral("itmUpdate"))->trigger();
        auto* notice = Child<QLabel>(w, "laNotice");
        QVERIFY(WaitUntil([&] { return notice->isVisible(); }));
        QVERIFY2(notice->text().contains(P("v")), qPrintable(notice->text()));
        // Still answering: the user goes elsewhere.
        ClickChild(w, "spbComputer");
        // The notice must go away again as soon as a folder that exists is shown.
        QVERIFY(WaitUntil([&] { return !notice->isVisible(); }));
        ClickChild(w, "btbCancel");
    }});
}

void DirDialogTest::RenameInTheFileList_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("new name") << "renamed.txt" << true;
    QTest::newRow("another file's name") << "other.txt" << false;
    // The subfolder exists, so a plain rename would succeed and move the file. The list has to
    // refuse the delimiter in the name.
    QTest::newRow("into a subfolder") << "sub/a.txt" << false;
    QTest::newRow("up") << ".." << false;
}

void DirDialogTest::RenameInTheFileList() {
    QFETCH(QString, name);
    QFETCH(bool, renamed);
    MakeFile(P("r/a.txt"), "a");
    MakeFile(P("r/other.txt"), "o");
    QDir().mkpath(P("r/sub"));
    TShellDirDialog picker;
    QString d = P("r");
    QStringList seen;
    // Set by the handler of the error box and awaited by the handler of the picker. It stands
    // outside both because they share it by reference.
    bool told = false;
    std::vector<TDialogScript::THandler> handlers{[&](QWidget* w) {
        QVERIFY(Shows(picker, P("r")));
        Child<QCheckBox>(w, "cbxFiles")->click();
        auto* list = Child<QTreeView>(w, "ShellListView");
        // The files a.txt and other.txt; the folder "sub" is not listed. They are sorted by name,
        // so row 0 is a.txt.
        QVERIFY(WaitUntil([&] { return list->model()->rowCount() == 2; }));
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("a.txt"));
        QTest::keyClick(list, Qt::Key_F2);
        // F2 opens an editor inside the list and gives it the focus, which is the simplest way to
        // get hold of it.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        TypeText(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        if (renamed) {
            // The disk may be renamed before the list shows it, so the picker is closed only after
            // the new name has appeared.
            QVERIFY(WaitUntil([&] { return !list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name).isEmpty(); }));
        } else {
            // The error box comes once the editor has closed.
            QVERIFY(WaitUntil([&] { return told; }));
        }
        ClickChild(w, "btbCancel");
    }};
    if (!renamed) handlers.push_back([&](QWidget* w) {
        // Set before the click, so that the waiting picker handler can go on as soon as the box
        // has closed.
        told = true;
        Ok(w);
    });
    Run(picker, d, handlers, QString(), true, &seen);
    QCOMPARE(QFileInfo::exists(P("r/a.txt")), !renamed);
    if (renamed) QVERIFY(QFileInfo::exists(P("r/" + name)));
    QVERIFY(!QFileInfo::exists(P("r/sub/a.txt")));
    // The content "o" shows that the row with this file's name did not replace it with a.txt,
    // which holds "a".
    QFile other(P("r/other.txt"));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("o"));
    if (!renamed) QCOMPARE(seen.value(1), "Error: Could not rename:\n" + P("r/a.txt") + "\nto:\n" + P("r/" + name));
}

// ---- the select dialog ----

void DirDialogTest::SelectDialogRows_data() {
    QTest::addColumn<QStringList>("captions");
    // In these points x is the row and y the column, the reverse of screen coordinates. There are
    // three columns, Cancel counts as a button, and a last row that is not full moves to the
    // right: four captions make five buttons, three in row 0 and two in columns 1 and 2 of row 1.
    QTest::addColumn<QList<QPoint>>("cells");  // (row, column) of each button, Cancel last
    QTest::newRow("two: one row") << QStringList{"Definitely", "To recycle bin"}
                                  << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}};
    QTest::newRow("three: Cancel alone at the right") << QStringList{"a", "b", "c"}
                                                      << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 2}};
    QTest::newRow("one: right-aligned pair") << QStringList{"only"} << QList<QPoint>{{0, 1}, {0, 2}};
    QTest::newRow("four: two rows, last on the right") << QStringList{"a", "b", "c", "d"}
                                                       << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}};
}

// Checks the grid through the real positions of the buttons instead of asking the layout, so it
// does not depend on how the dialog builds it.
void DirDialogTest::SelectDialogRows() {
    QFETCH(QStringList, captions);
    QFETCH(QList<QPoint>, cells);
    QWidget owner;
    // Twice: the buttons of the first call do not stay.
    for (int round = 0; round < 2; ++round) {
        TModalAnswer answer([&](QWidget* w) {
            auto* d = qobject_cast<TSelectDialog*>(w);
            QVERIFY(d);
            QCOMPARE(int(d->Buttons().size()), cells.size());
            QCOMPARE(Caption(d->Buttons().back()), QStringLiteral("Cancel"));
            // Counts all buttons below the dialog, also those missing from Buttons(). In the
            // second round, leftovers of the first would make this number too high.
            QCOMPARE(int(d->findChildren<QPushButton*>().size()), cells.size());
            const QPushButton* first = d->Buttons().front();
            for (int i = 0; i < cells.size(); ++i) {
                const QPushButton* b = d->Buttons()[size_t(i)];
                // The last button is Cancel, which has no entry in `captions`.
                if (i < captions.size()) QCOMPARE(Caption(b), captions[i]);
                QVERIFY(b->width() >= TSelectDialog::kButtonWidth);
                // Buttons of one column line up, and so do those of one row.
                for (int j = 0; j < i; ++j) {
                    const QPushButton* o = d->Buttons()[size_t(j)];
                    // An equality in both directions: the same column must give the same x, and
                    // different columns must give different ones. The next line does so for rows
                    // and y.
                    QCOMPARE(b->x() == o->x(), cells[i].y() == cells[j].y());
                    QCOMPARE(b->y() == o->y(), cells[i].x() == cells[j].x());
                }
            }
            QVERIFY(first->hasFocus());
            d->reject();
        });
        // Rejecting gives -1, which cannot be confused with the index of an option.
        QCOMPARE(SelectOption(&owner, "Title", "Text", QFont::Normal, captions), -1);
        QVERIFY(answer.Answered());
    }
    // Two calls, one dialog: SelectOption keeps it as a child of the owner and uses it again.
    QCOMPARE(int(owner.findChildren<TSelectDialog*>().size()), 1);
}

void DirDialogTest::SelectDialogResults_data() {
    QTest::addColumn<QString>("press");  // a button's object name, or "Escape"
    QTest::addColumn<int>("result");
    QTest::newRow("first") << "Button0" << 0;
    QTest::newRow("second") << "Button1" << 1;
    // With two options Cancel is the third button, yet the result is -1 and not its index 2.
    QTest::newRow("Cancel") << "Button2" << -1;
    QTest::newRow("Escape") << "Escape" << -1;
}

// Calls the dialog directly, without SelectOption. The result must be the same from Execute and,
// after closing, from Selection().
void DirDialogTest::SelectDialogResults() {
    QFETCH(QString, press);
    QFETCH(int, result);
    TSelectDialog dialog;
    TModalAnswer answer([&](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Delete directory"));
        if (press == "Escape") QTest::keyClick(w, Qt::Key_Escape);
        else ClickChild(w, press);
    });
    QCOMPARE(dialog.Execute("Delete directory", "Delete \"/x\"", QFont::Bold, {"Definitely", "To recycle bin"}), result);
    QCOMPARE(dialog.Selection(), result);
}

// ---- the main window ----

void DirDialogTest::MainWindowTargetThroughThePicker() {
    QDir().mkpath(P("target"));
    // Kept outside the block, because the file is read after the window has gone.
    std::string ini;
    {
        TMainForm form;
        ini = form.IniName();
        form.show();
        // The mouse clicks below need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TDialogScript script;
        script.Then([&](QWidget* w) {
            auto* picker = qobject_cast<TShellDirDialog*>(w);
            QVERIFY(picker);
            QCOMPARE(picker->windowTitle(), QStringLiteral("Select destination directory"));
            QVERIFY(!Child<QToolButton>(w, "spbHome")->isVisible());
            QVERIFY(Child<QCheckBox>(w, "cbxFiles")->isVisible());
            QVERIFY(Shows(*picker, FDocs));  // no target yet: the documents folder
            auto* field = Child<QComboBox>(w, "cbxSelectedDir");
            // Empties the field first, so that the typed path is not added to the documents folder
            // shown there.
            field->setEditText(QString());
            TypeText(field->lineEdit(), P("target"));
            // Return in the field acts as OK and takes the typed path, although the tree still
            // stood at the documents when typing began.
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(Child<QToolButton>(&form, "btDest"), Qt::LeftButton);
        // The click may return before all is done. The picker has been dealt with only when its
        // handler is used up and no modal window is left.
        QVERIFY(WaitUntil([&] { return script.Left() == 0 && QApplication::activeModalWidget() == nullptr; }));
        QCOMPARE(Child<QLineEdit>(&form, "edTarget")->text(), P("target/"));
        QCOMPARE(QString::fromStdString(form.Target()), P("target/"));
        // The next call starts where the last one ended.
        TDialogScript again;
        again.Then([&](QWidget* w) {
            // The target is stored as "target/", but the tree reports its path without the
            // delimiter.
            QVERIFY(Shows(*qobject_cast<TShellDirDialog*>(w), P("target")));
            ClickChild(w, "btbCancel");
        });
        QTest::mouseClick(Child<QToolButton>(&form, "btDest"), Qt::LeftButton);
        QVERIFY(WaitUntil([&] { return again.Left() == 0 && QApplication::activeModalWidget() == nullptr; }));
        // Cancelled this time, so the target from the first call must still be there.
        QCOMPARE(Child<QLineEdit>(&form, "edTarget")->text(), P("target/"));
        form.close();
    }
    // The picker's section is written when it goes, beside the window's.
    TIniFile file(ini);
    QCOMPARE(file.Load(), TIniLoad::ilLoaded);
    // The same folder in its two forms: the history entry without the delimiter, the target of the
    // window with it.
    QCOMPARE(QString::fromStdString(file.ReadString("DirDialog", "History0", "")), P("target"));
    QCOMPARE(QString::fromStdString(file.ReadString("Config", "Target", "")), P("target/"));
}

// Supplies main with a QApplication, which the widgets need, and runs the slots in the order of
// their declaration. The moc file is included below because the class with Q_OBJECT is defined in
// a source file and not in a header.
QTEST_MAIN(DirDialogTest)
#include "DirDialogTest.moc"
