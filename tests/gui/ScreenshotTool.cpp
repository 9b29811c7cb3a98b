// Renders the main window and every dialog offscreen to PNG files, in a fixed style and font, for
// the README and for looking at layouts and translations:
//   qv_gui_screenshots OUTDIR LANG [dark] [--in DIR]   (LANG: en, de, fr; dark: a dark palette)
// The backup it shows, and the target, are made in a temporary folder, or below DIR (an empty
// folder of the caller's, so the tree shows nothing else beside them); runs are real runs of the engine.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

#include <cstdio>
#include <functional>

#include "GuiTestUtil.h"
#include "WorkerBackupWriter.h"
#include "core/Translate.h"
#include "crypt/AesLib.h"
#include "gui/AppStart.h"
#include "gui/BackupTreeModel.h"
#include "gui/MainForm.h"
#include "gui/PasswordDialog.h"
#include "gui/ShellDirDialog.h"
#include "gui/TimeCompareDialog.h"
#include "gui/VersionsDialog.h"
#include "startup/InitProg.h"
#include "support/TestSupport.h"

using namespace qv;
using namespace qvtest;

namespace {

// Makes a small backup under this one password, opens the main window on it and walks through
// modes, runs, search and dialogs, saving a picture at each stop. The steps in main share a single
// form and build on each other: selection, mode, target and restored files carry over, so moving a
// step changes later pictures. WithDialogs queues one handler per expected dialog before the
// action that opens them; the password handlers type the same password the files were encrypted
// with. Open and Select wait for the tree and the list to catch up before anything is clicked.
const char* const kPassword = "restore me";
// Set once in main before the first call of Save.
QString gOut;

// grab() paints the widget with its children but without the window frame. A picture that cannot
// be written is reported on stderr and the tool carries on, so the exit code does not show it.
void Save(QWidget* w, const QString& name) {
    const QString path = gOut + "/" + name + ".png";
    if (!w->grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
}

// Numbers the lines from 0, so Text(2, "notes") is "notes 0" and "notes 1", each with a line end.
QByteArray Text(int lines, const char* word) {
    QByteArray b;
    for (int i = 0; i < lines; ++i) b += QByteArray(word) + " " + QByteArray::number(i) + "\n";
    return b;
}

// The backup the pictures show, below `root`; the originals it is made of go to `scratch`.
QString MakeBackup(const QString& root, const QString& scratch) {
    const QString docs = root + "/backup/docs";
    const QString orig = scratch + "/orig";
    WriteFile(docs + "/readme.txt", Text(40, "readme"));
    WriteFile(orig + "/notes.txt", Text(500, "notes"));
    WriteFile(orig + "/report.odt", Text(3000, "report"));
    WriteFile(orig + "/budget.csv", Text(200, "1;2;3"));
    // Three million lines of up to 36 bytes come to about 107 MB, enough for the run to be caught
    // and paused in the middle.
    WriteFile(orig + "/big.bin", Text(3000000, "a long line of a large file"));
    // Quoted twice: the inner quotes protect the paths, the outer ones hand the whole command to
    // sh as one argument, so that the redirection is carried out there.
    Run("sh -c " + Quote("gzip -c " + Quote((orig + "/notes.txt").toStdString()) + " > " +
                         Quote((docs + "/notes.txt.gz").toStdString())));
    // A gzip file ends with 8 bytes of checksum and length. Cutting 12 takes these and the last 4
    // bytes of the compressed data, so the file starts normally but cannot be unpacked to its end.
    // It supplies the error in the summary and in the check.
    Run("sh -c " + Quote("gzip -c " + Quote((orig + "/report.odt").toStdString()) + " | head -c -12 > " +
                         Quote((docs + "/broken.doc.gz").toStdString())));
    TEncryption engine(kPassword, 0, 0x10000);
    TGzWriteOptions gze;
    // Only a pointer is stored, so the engine has to outlive every write that uses these options.
    gze.Engine = &engine;
    WriteGzBackup((orig + "/report.odt").toStdString(), (docs + "/report.odt.gze").toStdString(), gze);
    WriteEncBackup((orig + "/budget.csv").toStdString(), (docs + "/budget.csv.enc").toStdString(), engine);
    // Kept in a folder of its own, so the large file appears neither in the documents list nor in
    // the directory preview made from it.
    QDir().mkpath(root + "/backup/large");
    WriteGzBackup((orig + "/big.bin").toStdString(), (root + "/backup/large/big.bin.gze").toStdString(), gze);
    // The target path is passed as an argument and read from sys.argv, which keeps it out of the
    // script's own quoting.
    const std::string zip =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('photos/2024/beach.jpg','x'*50000)\n"
        "z.writestr('letters/mother.txt','Dear mother')\n"
        "z.close()\n";
    Run("python3 -c " + Quote(zip) + " " + Quote((docs + "/archive.zip").toStdString()));
    // Three copies of one letter in the sets of a schedule, one of them compressed.
    const QString sets = root + "/backup/schedule";
    // The three texts grow from 11 to 22 to 37 characters, so the copies can be told apart by
    // content and size.
    WriteFile(sets + "/BD1/C/letters/mother.txt", "Dear mother");
    WriteFile(sets + "/BD2/C/letters/mother.txt", "Dear mother, thank you");
    WriteFile(orig + "/mother.txt", "Dear mother, thank you for the parcel");
    // The shell creates the file of a redirection but not its folder.
    QDir().mkpath(sets + "/BD3/C/letters");
    Run("sh -c " + Quote("gzip -c " + Quote((orig + "/mother.txt").toStdString()) + " > " +
                         Quote((sets + "/BD3/C/letters/mother.txt.gz").toStdString())));
    return docs;
}

// Runs `trigger`, then calls `onModal` with each modal dialog it opens, in order.
void WithDialogs(const std::function<void()>& trigger, const std::vector<std::function<void(QWidget*)>>& handlers) {
    // The script has to be filled before the trigger runs, because a modal dialog holds the
    // trigger until it is closed. Handlers are used up in order, so the list must match the
    // sequence of dialogs exactly.
    TDialogScript script;
    for (const auto& h : handlers) script.Then(h);
    trigger();
    // Waits for both conditions: the last handler may have been taken while its dialog is still
    // open. The limit leaves time for real runs between two dialogs.
    WaitUntil([&] { return script.Left() == 0 && QApplication::activeModalWidget() == nullptr; }, 120000);
}

// Works only on a message box that has the button asked for; button() returns null for one it does
// not have.
void ClickButton(QWidget* d, QMessageBox::StandardButton b) { static_cast<QMessageBox*>(d)->button(b)->click(); }

// Selects by the text of the first column and ignores names not in the list. The folder needs at
// least one row, or the wait runs to its limit.
void Select(TMainForm& form, const QStringList& names) {
    auto* list = form.findChild<QTreeView*>(QStringLiteral("ShellListView"));
    WaitUntil([&] { return list->model()->rowCount() > 0; });
    // The Select flag adds to a selection, so the old one has to be cleared first.
    list->clearSelection();
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QModelIndex i = list->model()->index(r, 0);
        if (names.contains(i.data().toString()))
            list->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The path must be spelled as the form reports it, since the wait compares strings.
void Open(TMainForm& form, const QString& path) {
    auto* tree = form.findChild<QTreeView*>(QStringLiteral("ShellTreeView"));
    static_cast<TBackupTreeModel*>(tree->model())->RevealPath(path);
    WaitUntil([&] { return form.SelectedFolderPath() == path; });
    // A condition that is never true makes this a plain pause, here for the file list to follow
    // the tree.
    WaitUntil([] { return false; }, 200);
}

}  // namespace

int main(int argc, char** argv) {
    QString place;
    // Taken off the end before the other arguments are counted. For "out de dark --in dir" argc is
    // 6 and becomes 4, which the check below accepts as the form with "dark".
    if (argc >= 5 && std::string(argv[argc - 2]) == "--in") {
        place = QString::fromLocal8Bit(argv[argc - 1]);
        argc -= 2;
    }
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "dark")) {
        std::fprintf(stderr, "usage: qv_gui_screenshots OUTDIR LANG [dark] [--in DIR]\n");
        return 2;
    }
    gOut = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(gOut);
    // Lives until main returns, and then takes the settings, the originals and, without --in, the
    // backup itself with it. What was made below the caller's folder stays.
    QTemporaryDir tmp;
    // Set before InitProg and the form, so the pictures do not depend on the settings of the user
    // and do not change them.
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    // The language is passed as a command-line switch, "/lang:de" for example, before any window
    // text is created.
    InitProg(kAppSubDir, kCfgName, {}, {std::string("/lang:") + argv[2]});
    QApplication app(argc, argv);
    // Style and font are fixed so that layouts do not vary with the desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QIcon::setThemeName(QString());  // the bundled glyphs, the same on every machine
    if (argc == 4) {
        // A dark palette as a dark desktop theme gives it: nothing of the window may keep light colours.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(30, 30, 32));
        dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(55, 55, 60));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(42, 110, 190));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
        dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
        dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
        // setColor without a group sets the role for all groups, disabled included, so these three
        // have to follow the general ones to take effect.
        dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
        QApplication::setPalette(dark);
    }
    // Declared in main because the application only refers to an installed translator and does not
    // own it.
    QTranslator toolkit;
    InstallToolkitTranslation(app, toolkit);
    const QString root = place.isEmpty() ? tmp.path() : place;
    // The originals go to the temporary folder even with --in, so the tree shown there holds
    // nothing but the backup and the target.
    const QString docs = MakeBackup(root, tmp.path());
    const QString target = root + "/restored";

    TMainForm form;
    form.move(40, 40);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    Open(form, docs);
    Select(form, {"report.odt.gze", "budget.csv.enc"});
    // Gives the runs below their target; it stays set for the rest of the tool.
    form.findChild<QLineEdit*>(QStringLiteral("edTarget"))->setText(target);
    Save(&form, "main-files");

    form.findChild<QRadioButton*>(QStringLiteral("rbDirs"))->click();
    Save(&form, "main-directory");
    form.findChild<QRadioButton*>(QStringLiteral("rbSched"))->click();
    form.findChild<QLineEdit*>(QStringLiteral("edFilter"))->setText(QStringLiteral("BD*"));
    form.findChild<QDateEdit*>(QStringLiteral("dtpRest"))->setDate(QDate(2024, 3, 1));
    Save(&form, "main-schedule");
    // Back to Files, so that the run below restores the selected files and not a directory or
    // schedule.
    form.findChild<QRadioButton*>(QStringLiteral("rbFiles"))->click();

    // A run with a question, a wrong password, and errors in the summary.
    Select(form, {"report.odt.gze", "broken.doc.gz", "notes.txt.gz"});
    auto* start = form.findChild<QPushButton*>(QStringLiteral("btRestore"));
    // The order of the handlers is the course of the run: confirmation, a wrong password, the
    // repeated question it causes, and the summary. The question comes for the encrypted report,
    // and the error shown at the end comes from the shortened archive.
    WithDialogs([&] { start->click(); },
                {[](QWidget* d) {
                     Save(d, "confirm");
                     ClickButton(d, QMessageBox::Yes);
                 },
                 [](QWidget* d) {
                     d->findChild<QLineEdit*>(QStringLiteral("edtPwd"))->setText(QStringLiteral("wrong one"));
                     Save(d, "password");
                     d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
                 },
                 [](QWidget* d) {
                     d->findChild<QLineEdit*>(QStringLiteral("edtPwd"))->setText(QString::fromLatin1(kPassword));
                     Save(d, "password-again");
                     d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
                 },
                 [](QWidget* d) {
                     Save(d, "summary");
                     // The summary is saved before and after its details are opened.
                     d->findChild<QPushButton*>(QStringLiteral("btDetails"))->click();
                     Save(d, "summary-details");
                     d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
                 }});
    // The dialogs can be gone slightly before the run has ended, and the next picture is to show
    // the window at rest.
    WaitUntil([&] { return !form.InRun(); });
    Save(&form, "main-after-run");

    // A large file, paused half-way: the window during a run.
    Open(form, root + "/backup/large");
    Select(form, {"big.bin.gze"});
    bool shot = false;
    // Only the password is scripted, so the call returns once that dialog has closed, while the
    // restore is still going on.
    WithDialogs(
        [&] {
            start->click();
        },
        {[](QWidget* d) {
             d->findChild<QLineEdit*>(QStringLiteral("edtPwd"))->setText(QString::fromLatin1(kPassword));
             d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
         }});
    auto* bar = form.findChild<QWidget*>(QStringLiteral("ProgressBar"));
    // Waits for 30 on a bar that goes to 100, and also for the end of the run, so a fast machine
    // does not leave it waiting.
    WaitUntil([&] { return bar->property("value").toInt() >= 30 || !form.InRun(); });
    if (form.InRun()) {
        form.findChild<QToolButton*>(QStringLiteral("btPause"))->click();
        // Gives the window time to settle in its paused state before it is painted.
        WaitUntil([] { return false; }, 1200);
        Save(&form, "main-run");
        shot = true;
        // During a run the start button opens a box; answering it with OK is followed by the end
        // of the run, which is awaited below.
        WithDialogs([&] { start->click(); }, {[](QWidget* d) { ClickButton(d, QMessageBox::Ok); }});
    }
    if (!shot) std::fprintf(stderr, "the large file was restored before it could be shown\n");
    WaitUntil([&] { return !form.InRun(); });

    // The search field with its results.
    Open(form, docs);
    {
        auto* field = form.findChild<QLineEdit*>(QStringLiteral("edSearch"));
        field->setText(QStringLiteral("*.txt"));
        // Called directly, so the search does not depend on a key press or on a delay after
        // typing.
        form.StartSearch();
        WaitUntil([&] { return !form.Searching(); });
        Save(&form, "main-search");
        // Clearing the field brings the folder's own list back, which the next Select relies on;
        // the pause gives it time to do so.
        field->clear();
        WaitUntil([] { return false; }, 400);
    }
    // "Check backup" of two files, one of them damaged.
    Select(form, {"notes.txt.gz", "broken.doc.gz"});
    WithDialogs([&] { form.findChild<QPushButton*>(QStringLiteral("btCheck"))->click(); },
                {[](QWidget* d) {
                     // Details are opened before the picture is taken, so a single image shows
                     // both files.
                     d->findChild<QPushButton*>(QStringLiteral("btDetails"))->click();
                     Save(d, "check-summary");
                     d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
                 }});
    WaitUntil([&] { return !form.InRun(); });
    // The preview of mode Directory over the documents, into a target that holds one of them.
    WriteFile(target + "/readme.txt", "the user's own readme");
    form.findChild<QRadioButton*>(QStringLiteral("rbDirs"))->click();
    form.findChild<QRadioButton*>(QStringLiteral("rbOverwriteOlder"))->click();
    // The documents include encrypted files, so the password is asked for before the preview
    // appears.
    WithDialogs([&] { form.findChild<QPushButton*>(QStringLiteral("btPreview"))->click(); },
                {[](QWidget* d) {
                     d->findChild<QLineEdit*>(QStringLiteral("edtPwd"))->setText(QString::fromLatin1(kPassword));
                     d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
                 },
                 [](QWidget* d) {
                     Save(d, "preview");
                     d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
                 }});
    WaitUntil([&] { return !form.InRun(); });
    // Undoes the two settings made for the preview.
    form.findChild<QRadioButton*>(QStringLiteral("rbFiles"))->click();
    form.findChild<QRadioButton*>(QStringLiteral("rbOverwriteNone"))->click();
    // The copies of one letter across the sets.
    Open(form, root + "/backup/schedule/BD2/C/letters");
    Select(form, {"mother.txt"});
    {
        auto* list = form.findChild<QTreeView*>(QStringLiteral("ShellListView"));
        // Makes the file the current item as well as a selected one. Row 0 is right because this
        // set's folder holds just the one letter.
        list->setCurrentIndex(list->model()->index(0, 0));
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    WithDialogs([&] { form.findChild<QAction*>(QStringLiteral("itmVersions"))->trigger(); },
                {[](QWidget* d) {
                     // The dialog opens while it is still looking for copies; a picture taken at
                     // once could show an incomplete list.
                     WaitUntil([&] { return !static_cast<TVersionsDialog*>(d)->Searching(); });
                     Save(d, "versions");
                     static_cast<QDialog*>(d)->reject();
                 }});

    // The dialogs on their own.
    WithDialogs([&] { form.findChild<QPushButton*>(QStringLiteral("btInfo"))->click(); },
                {[](QWidget* d) {
                     Save(d, "information");
                     ClickButton(d, QMessageBox::Ok);
                 }});
    WithDialogs([&] { form.findChild<QToolButton*>(QStringLiteral("btnTimeSettings"))->click(); },
                {[](QWidget* d) {
                     Save(d, "time-settings");
                     // Rejected, so the settings stay as they were.
                     static_cast<QDialog*>(d)->reject();
                 }});
    {
        // Run directly and not through the form, with other flags than the program's own button
        // need use. The values are passed in variables and discarded afterwards.
        TTimeCompareDialog full;
        int diff = 2;
        bool dst = false, exact = false, size = true;
        WithDialogs([&] { full.Execute(QPoint(-1, -1), false, true, true, diff, dst, exact, size); },
                    {[](QWidget* d) {
                         Save(d, "time-settings-full");
                         static_cast<QDialog*>(d)->reject();
                     }});
    }
    {
        // Receives the password in the caller; the dialog is rejected here, and the contents are
        // not used.
        TSecretBytes pwd;
        int mode = 3;
        WithDialogs([&] { InputPassword(QStringLiteral("QvRestore"), QString::fromStdString(Translate(kDomainDialogs, "Password:")), true, true, pwd, mode); },
                    {[](QWidget* d) {
                         Save(d, "password-full");
                         static_cast<QDialog*>(d)->reject();
                     }});
    }
    {
        // The directory picker in the backup's folder with its files shown, and its question before
        // a folder is deleted (answered with Cancel).
        // The documents folder is the backup here: no target yet, so the picker starts there.
        WriteFile(tmp.path() + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + (root + "/backup").toUtf8() + "\"\n");
        TShellDirDialog picker(&form);
        QString dir;
        WithDialogs(
            [&] { picker.Execute(QString::fromStdString(Translate("Select destination directory")), true, true, QString(), dir); },
            {[&](QWidget* d) {
                 auto* tree = d->findChild<QTreeView*>(QStringLiteral("ShellTreeView"));
                 auto* model = static_cast<TBackupTreeModel*>(tree->model());
                 // The tree is filled step by step, and the index of the documents folder is valid
                 // only once its parent has been read.
                 WaitUntil([&] { return model->IndexOf(docs).isValid(); });
                 tree->setCurrentIndex(model->IndexOf(docs));
                 d->findChild<QCheckBox*>(QStringLiteral("cbxFiles"))->click();
                 auto* list = d->findChild<QTreeView*>(QStringLiteral("ShellListView"));
                 WaitUntil([&] { return list->model()->rowCount() > 0; });
                 WaitUntil([] { return false; }, 200);
                 Save(d, "picker");
                 // The question is the second dialog of the script, so the other handler saves it
                 // as "select" and rejects it. The documents folder stays.
                 d->findChild<QAction*>(QStringLiteral("itmDelete"))->trigger();
                 // Clicked a second time, which hides the files again for the picture with folders
                 // only.
                 d->findChild<QCheckBox*>(QStringLiteral("cbxFiles"))->click();
                 Save(d, "picker-folders");
                 static_cast<QDialog*>(d)->reject();
             },
             [](QWidget* d) {
                 Save(d, "select");
                 static_cast<QDialog*>(d)->reject();
             }});
    }
    // Closing writes the settings into the temporary folder, which goes when main returns.
    form.close();
    return 0;
}
