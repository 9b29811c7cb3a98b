// The main window without a run: its controls as laid out, its settings read at creation and
// written at close, and the handlers of the information, target and time-settings buttons.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <set>

#include "GuiTestUtil.h"
#include "core/SysInfo.h"
#include "gui/Accelerators.h"
#include "gui/BackupTreeModel.h"
#include "gui/MainForm.h"
#include "startup/ConfigSettings.h"
#include "startup/IniFile.h"

using namespace qv;
using namespace qvtest;

// Drives TMainForm from outside, through child widgets found by object name and a few getters, and
// checks what a user would see. Qt Test runs initTestCase once, which moves the configuration
// folder into FTmp, and init before each test function and data row, which deletes the settings
// file, so a test starts from the defaults unless it writes that file itself. Tests of stored
// values close one form, then read the file or open a second form on it. A dialog behind a button
// is answered by a TModalAnswer created before the click.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void EveryControlAsLaidOut_data();
    void EveryControlAsLaidOut();
    void KeyboardReachesEveryControl();
    void NoSettingsFileGivesTheDesign();
    void StoredModeOtherThanZeroOrOneIsSchedule_data();
    void StoredModeOtherThanZeroOrOneIsSchedule();
    void SettingsFoundAgainAfterClosing();
    void StartFolderShownInTheTree();
    void ModeButtonsShowTheirPage();
    void TargetButtonSetsTheFieldWithTrailingDelimiter();
    void TimeSettingsChangeOnlyOnOk();
    void ProgramInformation();

private:
    // Stays empty until initTestCase fills it; Ini() and AppPathFor() build on it, so they give
    // usable paths only after that.
    QString FConfig;
    // Removed from disk with the test object, and the settings and test folders below it go too.
    QTemporaryDir FTmp;
    // Built from the same SettingsFileName the program has, and NoSettingsFileGivesTheDesign
    // checks that the form arrives at this very path.
    std::string Ini() const { return SettingsFileName(AppPathFor()); }
    std::string AppPathFor() const { return (FConfig + "/Quorvel5/").toStdString(); }
};

// A failed check here makes Qt Test skip all the test functions, so none runs without a valid
// temporary folder.
void MainWindowTest::initTestCase() {
    QVERIFY(FTmp.isValid());
    FConfig = FTmp.path() + "/config";
    // Has to be set before the first form exists, so that forms read and write below FTmp and
    // leave the settings of the user running the tests alone.
    qputenv("XDG_CONFIG_HOME", FConfig.toUtf8());
}

// The result is ignored because the file is often not there, as before the first test.
void MainWindowTest::init() { QFile::remove(QString::fromStdString(Ini())); }

// The row name is only a label in the test output; "name" is the object name looked up. Rows
// labelled "hint" are buttons without a text, for which the tool tip is compared. The comparison
// is exact, so the space at the end of "Restore " counts.
void MainWindowTest::EveryControlAsLaidOut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");  // as the user reads it (accelerator marks dropped)
    QTest::newRow("gbRestore") << "gbRestore" << "Restore ";
    QTest::newRow("rbFiles") << "rbFiles" << "Files";
    QTest::newRow("rbDirs") << "rbDirs" << "Directory";
    QTest::newRow("rbSched") << "rbSched" << "From schedule";
    QTest::newRow("Label2") << "Label2" << "Restore all files from the selected directory and its subdirectories";
    QTest::newRow("Label3") << "Label3" << "Restore the latest version of each file relative to a given date";
    QTest::newRow("Label4") << "Label4" << "Date:";
    QTest::newRow("Label7") << "Label7" << "(e.g. BD*)";
    QTest::newRow("Label5") << "Label5" << "Only for this drive identifier:";
    QTest::newRow("Label6") << "Label6" << "(e.g. LwE)";
    QTest::newRow("Label1") << "Label1" << "Restore to:";
    QTest::newRow("gbOverwrite") << "gbOverwrite" << "Overwrite existing files";
    QTest::newRow("rbOverwriteAll") << "rbOverwriteAll" << "Allways";
    QTest::newRow("rbOverwriteOlder") << "rbOverwriteOlder" << "Only older";
    QTest::newRow("rbOverwriteNone") << "rbOverwriteNone" << "Never";
    QTest::newRow("cbGZip") << "cbGZip" << "Unpack gz-files";
    QTest::newRow("cbProtected") << "cbProtected" << "Overwrite write-protected files";
    QTest::newRow("btRestore") << "btRestore" << "Start";
    QTest::newRow("btQuit") << "btQuit" << "Done";
    QTest::newRow("btPause hint") << "btPause" << "Pause";
    QTest::newRow("btDest hint") << "btDest" << "Select where to restore files";
    QTest::newRow("btnTimeSettings hint") << "btnTimeSettings" << "Settings for file comparison by timestamp";
}

// Runs once per row with a new form, so the checks below the caption comparison are repeated for
// each row too.
void MainWindowTest::EveryControlAsLaidOut() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TMainForm form;
    QWidget* w = form.findChild<QWidget*>(name);
    QVERIFY2(w != nullptr, qPrintable(name));
    QString text;
    // A button's tool tip stands in only when its text is empty: btPause has no text and yields
    // "Pause", while btQuit yields its own "Done". A widget that is no button, group box or label
    // leaves the text empty and fails the comparison.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text().isEmpty() ? b->toolTip() : b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    // Takes out each ampersand, so a caption holding a literal one could not be compared in this
    // way.
    text.remove('&');
    QCOMPARE(text, caption);
    QCOMPARE(form.windowTitle(), QStringLiteral("Restore files from backup"));
    // The rest of the table by kind.
    for (const char* n : {"ShellTreeView", "ShellListView", "Splitter", "pnLeft", "pnTop", "pnDir", "laFolder",
                          "pcSource", "tsFiles", "tsDir", "tsSched", "dtpRest", "edFilter", "edDriveId", "pnStatus",
                          "laFile", "ProgressBar", "edTarget", "btInfo"})
        QVERIFY2(form.findChild<QWidget*>(n) != nullptr, n);
    // No run is going on, so there is nothing to pause.
    QVERIFY(!Child<QToolButton>(&form, "btPause")->isEnabled());
    QVERIFY(Child<QRadioButton>(&form, "rbFiles")->isChecked());
    QVERIFY(Child<QRadioButton>(&form, "rbOverwriteNone")->isChecked());
    auto* bar = Child<QProgressBar>(&form, "ProgressBar");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
}

// Three passes over the same form: names for screen readers, unique accelerator letters, and the
// order of the Tab key.
void MainWindowTest::KeyboardReachesEveryControl() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Every control that takes the keyboard has a name for screen readers.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // findChildren also returns widgets of dialogs owned by the form and of stacked pages not
        // on show. The window test drops the former and isVisibleTo the latter, so names are
        // checked for the page now shown.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&form) || w->window() != &form) continue;
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()) != nullptr) continue;  // a view's viewport
        // Can be null for a widget without accessibility support, hence the null test before the
        // name is read.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(a != nullptr && !a->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(w->objectName() + " " + w->metaObject()->className()));
    }
    // Accelerators: no letter twice.
    std::set<QChar> keys;
    // Unlike the pass above, this one does not skip hidden widgets, so a letter must be unique
    // across all pages of pcSource, not just the visible one.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (w->window() != &form) continue;  // the dialogs have their own
        QString text;
        // A label counts only when it has a buddy, because its accelerator works by moving the
        // focus to that buddy. Other labels leave the text empty and are passed over.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) text = l->text();
        const QChar key = AcceleratorOf(text);
        // Any text that got this far needs an accelerator; an empty text, as of a button with only
        // an icon, is let through.
        QVERIFY2(text.isEmpty() || !key.isNull(), qPrintable("no accelerator: " + text));
        if (key.isNull()) continue;
        // insert() reports false in second when the letter is already in the set, which is how a
        // repeated letter is found.
        QVERIFY2(keys.insert(key).second, qPrintable(QStringLiteral("accelerator %1 twice: %2").arg(key).arg(text)));
    }
    // Guards against a pass that found hardly any widgets and so had nothing to compare.
    QVERIFY(keys.size() >= 15);
    // Tab walks the controls in reading order, from the tree to Done.
    QStringList order;
    QWidget* w = Child<QWidget>(&form, "ShellTreeView");
    w->setFocus();
    // The focus chain is a ring, so the walk normally ends when it comes back to the tree. The
    // bound of 40 ends it if the tree does not turn up again.
    for (int i = 0; i < 40 && w != nullptr; ++i) {
        order << w->objectName();
        // The chain holds widgets of every kind, so the inner loop skips those that Tab does not
        // stop at. The mask is compared as a whole because a policy such as StrongFocus contains
        // TabFocus among other bits.
        w = w->nextInFocusChain();
        while (w && (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) w = w->nextInFocusChain();
        if (w && w->objectName() == QLatin1String("ShellTreeView")) break;
    }
    // Tests presence only. The one order asserted is the target field before the start button.
    for (const char* n : {"rbFiles", "ShellListView", "edTarget", "btDest", "rbOverwriteOlder", "btnTimeSettings", "cbGZip",
                          "cbProtected", "btRestore", "btInfo", "btQuit"})
        QVERIFY2(order.contains(n), qPrintable(order.join(',')));
    QVERIFY(order.indexOf("edTarget") < order.indexOf("btRestore"));
}

// Checks each default a form falls back on when init() has removed the file. The window must be
// exposed first, as the splitter has its real sizes only after layout.
void MainWindowTest::NoSettingsFileGivesTheDesign() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(TMainForm::kDesignWidth, TMainForm::kDesignHeight));
    // value(0) gives 0 for an empty list, so a splitter without sizes fails the comparison instead
    // of reading out of range.
    QCOMPARE(Child<QSplitter>(&form, "Splitter")->sizes().value(0), TMainForm::kDesignSplit);
    QVERIFY(Child<QRadioButton>(&form, "rbFiles")->isChecked());
    QCOMPARE(Child<QStackedWidget>(&form, "pcSource")->currentIndex(), 0);
    QVERIFY(Child<QCheckBox>(&form, "cbGZip")->isChecked());
    QVERIFY(Child<QCheckBox>(&form, "cbProtected")->isChecked());
    QCOMPARE(form.DeltaTime(), 2);
    QCOMPARE(form.DstIgnore(), false);
    QCOMPARE(Child<QDateEdit>(&form, "dtpRest")->date(), QDate::currentDate());
    QCOMPARE(Child<QLineEdit>(&form, "edFilter")->text(), QStringLiteral("*.*"));
    QVERIFY(Child<QLineEdit>(&form, "edDriveId")->text().isEmpty());
    QVERIFY(Child<QLineEdit>(&form, "edTarget")->text().isEmpty());
    QVERIFY(!Child<QWidget>(&form, "pnStatus")->isVisible());
    QCOMPARE(form.IniName(), Ini());
}

// The stored number and the page index differ: stored 0 is Directory on page 1, stored 1 is Files
// on page 0. Any other number selects the schedule on page 2 and is written back as 2, so 7 in the
// file becomes 2 after one start and close.
void MainWindowTest::StoredModeOtherThanZeroOrOneIsSchedule_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("written");
    QTest::newRow("0 Directory") << 0 << "rbDirs" << 1 << 0;
    QTest::newRow("1 Files") << 1 << "rbFiles" << 0 << 1;
    QTest::newRow("2 From schedule") << 2 << "rbSched" << 2 << 2;
    QTest::newRow("7 From schedule") << 7 << "rbSched" << 2 << 2;
    QTest::newRow("-1 From schedule") << -1 << "rbSched" << 2 << 2;
}

void MainWindowTest::StoredModeOtherThanZeroOrOneIsSchedule() {
    QFETCH(int, stored);
    QFETCH(QString, checked);
    QFETCH(int, page);
    QFETCH(int, written);
    // init() removes only the file, so the folder may not exist yet when this is the first test to
    // need it. For later rows mkpath finds it there and still succeeds.
    QDir().mkpath(QString::fromStdString(AppPathFor()));
    QVERIFY(WriteIniInteger(Ini(), "Config", "Mode", stored));
    {
        // The inner scope destroys the form before the file is read back.
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(Child<QRadioButton>(&form, checked)->isChecked());
        QCOMPARE(Child<QStackedWidget>(&form, "pcSource")->currentIndex(), page);
        QVERIFY(form.close());
    }
    TIniFile ini(Ini());
    ini.Load();
    // The default -99 matches no expected value, so an absent key cannot pass as a correct one.
    QCOMPARE(ini.ReadInteger("Config", "Mode", -99), written);
}

// Gives the settings values other than their defaults, closes by the Done button, and expects a
// second form to come up with them. A value equal to its default would prove nothing here.
void MainWindowTest::SettingsFoundAgainAfterClosing() {
    const QString folder = FTmp.path() + "/backup/sub";
    QDir().mkpath(folder);
    // Declared outside the block because the second form is compared with it.
    QRect outer;
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.setGeometry(40, 50, 760, 520);
        Child<QSplitter>(&form, "Splitter")->setSizes({250, 500});
        auto* model = static_cast<TBackupTreeModel*>(Child<QTreeView>(&form, "ShellTreeView")->model());
        model->RevealPath(folder);
        // Polls, as the selection may follow the call only after events have been processed.
        QTRY_COMPARE(form.SelectedFolderPath(), folder);
        Child<QRadioButton>(&form, "rbDirs")->click();
        Child<QRadioButton>(&form, "rbOverwriteOlder")->click();
        // Both check boxes start checked, so one click clears them.
        Child<QCheckBox>(&form, "cbGZip")->click();
        Child<QCheckBox>(&form, "cbProtected")->click();
        QTest::keyClicks(Child<QLineEdit>(&form, "edTarget"), "/restore/here");
        Child<QDateEdit>(&form, "dtpRest")->setDate(QDate(2013, 1, 1));
        auto* mask = Child<QLineEdit>(&form, "edFilter");
        // The field starts with "*.*", and typed keys are added to what is there; without
        // clearing, the mask would not be "BD*".
        mask->clear();
        QTest::keyClicks(mask, "BD*");
        QTest::keyClicks(Child<QLineEdit>(&form, "edDriveId"), "LwE");
        // Must exist before the button is clicked: a modal dialog keeps the click from returning
        // until it is closed, so the answer has to come from inside.
        TModalAnswer answer([](QWidget* d) {
            auto* spin = Child<QSpinBox>(d, "edTimeDiff");
            spin->setValue(30);
            QTest::mouseClick(Child<QCheckBox>(d, "cbDstIgnore"), Qt::LeftButton);
            ClickChild(d, "OKBtn");
        });
        ClickChild(&form, "btnTimeSettings");
        QVERIFY(answer.Answered());
        // Taken before Done hides the window. It includes the window frame, as does the stored
        // Width compared below.
        outer = form.frameGeometry();
        ClickChild(&form, "btQuit");
        QVERIFY(!form.isVisible());
    }
    TIniFile ini(Ini());
    QCOMPARE(ini.Load(), TIniLoad::ilLoaded);
    // The date is stored as a day count from 30 December 1899: 1 January 1970 is day 25569, and 1
    // January 2013 comes 15706 days later, which gives 41275.
    QCOMPARE(ini.ReadInteger("Config", "RestoreDate", 0), 41275);
    QCOMPARE(ini.ReadInteger("Config", "Width", 0), outer.width());
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry(), outer);
    QCOMPARE(Child<QSplitter>(&form, "Splitter")->sizes().value(0), 250);
    QTRY_COMPARE(form.SelectedFolderPath(), folder);
    QVERIFY(Child<QRadioButton>(&form, "rbDirs")->isChecked());
    QCOMPARE(Child<QStackedWidget>(&form, "pcSource")->currentIndex(), 1);
    QVERIFY(Child<QRadioButton>(&form, "rbOverwriteNone")->isChecked());  // not a setting: Never at every start
    QVERIFY(!Child<QCheckBox>(&form, "cbGZip")->isChecked());
    QVERIFY(!Child<QCheckBox>(&form, "cbProtected")->isChecked());
    QCOMPARE(Child<QLineEdit>(&form, "edTarget")->text(), QStringLiteral("/restore/here"));
    // After a restart the text of the field is also the form's target, although it was typed and
    // not picked.
    QCOMPARE(form.Target(), std::string("/restore/here"));
    QCOMPARE(Child<QDateEdit>(&form, "dtpRest")->date(), QDate(2013, 1, 1));
    QCOMPARE(Child<QLineEdit>(&form, "edFilter")->text(), QStringLiteral("BD*"));
    QCOMPARE(Child<QLineEdit>(&form, "edDriveId")->text(), QStringLiteral("LwE"));
    QCOMPARE(form.DeltaTime(), 30);
    QCOMPARE(form.DstIgnore(), true);
}

// Writes the start folder into the file directly, first one that exists and then one that does
// not.
void MainWindowTest::StartFolderShownInTheTree() {
    const QString folder = FTmp.path() + "/backup/sub";
    QDir().mkpath(folder);
    QDir().mkpath(QString::fromStdString(AppPathFor()));
    QVERIFY(WriteIniString(Ini(), "Config", "Source", folder.toStdString()));
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.SelectedFolderPath(), folder);
        QTRY_VERIFY(Child<QLabel>(&form, "laFolder")->text().endsWith("sub"));
    }
    // A start folder that has gone: the tree stays as it was.
    QVERIFY(WriteIniString(Ini(), "Config", "Source", (folder + "/gone").toStdString()));
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // That something does not happen cannot be polled for, so a late selection gets 300 ms to show
    // up before the check.
    QTest::qWait(300);
    QVERIFY(form.SelectedFolderPath() != folder + "/gone");
}

// Files is the page at start, so it is clicked last; each of the three clicks then really changes
// the page.
void MainWindowTest::ModeButtonsShowTheirPage() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* pages = Child<QStackedWidget>(&form, "pcSource");
    QTest::mouseClick(Child<QRadioButton>(&form, "rbSched"), Qt::LeftButton);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsSched"));
    QTest::mouseClick(Child<QRadioButton>(&form, "rbDirs"), Qt::LeftButton);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsDir"));
    QTest::mouseClick(Child<QRadioButton>(&form, "rbFiles"), Qt::LeftButton);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsFiles"));
    QCOMPARE(form.RestoreMode(), TRestoreMode::rmFiles);
}

void MainWindowTest::TargetButtonSetsTheFieldWithTrailingDelimiter() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString startedFrom, title;
    // Captured by reference below, so changing this variable later changes what the replaced
    // folder question returns.
    QString answer = QStringLiteral("/chosen/folder");
    // Stands in for the folder dialog and records the title and start folder it is asked with.
    form.SetAskFolder([&](QWidget*, const QString& t, const QString& start) {
        title = t;
        startedFrom = start;
        return answer;
    });
    auto* field = Child<QLineEdit>(&form, "edTarget");
    QTest::keyClicks(field, "/typed");
    ClickChild(&form, "btDest");
    QCOMPARE(title, QStringLiteral("Select destination directory"));
    QCOMPARE(startedFrom, QString());  // the target, not the field's text
    QCOMPARE(field->text(), QStringLiteral("/chosen/folder/"));
    // The second click starts from the first choice, with the delimiter added, which shows that
    // choosing a folder sets the target as well as the field.
    ClickChild(&form, "btDest");
    QCOMPARE(startedFrom, QStringLiteral("/chosen/folder/"));
    answer.clear();  // cancelled: nothing changes
    ClickChild(&form, "btDest");
    QCOMPARE(field->text(), QStringLiteral("/chosen/folder/"));
}

// The same value is entered twice: Cancel must leave the default 2, and OK must take over 99.
void MainWindowTest::TimeSettingsChangeOnlyOnOk() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TModalAnswer cancel([](QWidget* d) {
        Child<QSpinBox>(d, "edTimeDiff")->setValue(99);
        ClickChild(d, "CancelBtn");
    });
    ClickChild(&form, "btnTimeSettings");
    QVERIFY(cancel.Answered());
    QCOMPARE(form.DeltaTime(), 2);
    TModalAnswer ok([](QWidget* d) {
        Child<QSpinBox>(d, "edTimeDiff")->setValue(99);
        ClickChild(d, "OKBtn");
    });
    ClickChild(&form, "btnTimeSettings");
    QCOMPARE(form.DeltaTime(), 99);
}

void MainWindowTest::ProgramInformation() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString text, title;
    TModalAnswer answer([&](QWidget* d) {
        text = static_cast<QMessageBox*>(d)->text();
        title = d->windowTitle();
        // Return presses the default button, which closes the box and lets the click on btInfo
        // return. Text and title are copied before that.
        QTest::keyClick(d, Qt::Key_Return);
    });
    ClickChild(&form, "btInfo");
    QVERIFY(answer.Answered());
    QCOMPARE(title.toStdString(), form.ProgVersName());
    QVERIFY2(text.contains(" (Version "), qPrintable(text));
    // Compares both ways: the words must appear in a 64-bit program and must be absent otherwise.
    QCOMPARE(text.contains(" 64 bit"), IsNative64());
    QVERIFY(text.contains(QString::fromStdString(form.ProgVersDate())));
    QVERIFY(text.contains(QChar(0xA9)));  // the maker's block on its own line
}

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
