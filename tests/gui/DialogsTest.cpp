// The password dialog, the time comparison dialog, the message boxes and the information dialog,
// each shown modally and answered through its own widgets.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "GuiTestUtil.h"
#include "gui/DetailInfoDialog.h"
#include "gui/MessageBoxes.h"
#include "gui/PasswordDialog.h"
#include "gui/Placement.h"
#include "gui/TimeCompareDialog.h"

using namespace qv;
using namespace qvtest;

// The dialogs block their caller, so each test first sets up a TModalAnswer whose function runs
// while the window is open, then makes the blocking call, and checks the results after it returns.
// The function has to close the window, usually with a click or a key. A QVERIFY or QCOMPARE that
// fails inside it leaves only that function and not the test, so most values are noted there and
// compared outside.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void FitToWorkAreaMovesInside_data();
    void FitToWorkAreaMovesInside();
    void BottomRightOfIsTheCornerOnScreen();

    void PasswordPromptResults_data();
    void PasswordPromptResults();
    void PasswordPromptHeights();
    void PasswordKeyLength_data();
    void PasswordKeyLength();

    void ToleranceField_data();
    void ToleranceField();
    void TimeDialogCancelKeepsValues();
    void TimeDialogShortFormShowsWhatTheWindowUses();
    void TimeDialogAtPointStaysInside();

    void ConfirmAnswers_data();
    void ConfirmAnswers();
    void BoxesArePlacedStayOnTopAndPlainText();
    void TimedBoxClosesItself();
    void TimedBoxOkReturnsAtOnce();

    void DetailDialogOpensAndClosesItsList();
    void DetailDialogCopiesAndSavesTheList();
    void DetailDialogSaveFailureIsTold();
};

// ---- placement ----

void DialogsTest::FitToWorkAreaMovesInside_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    // A window that sticks out is moved back with a gap, not flush to the edge: 20 at the left,
    // top and right, 30 at the bottom. For the right edge, 1800 + 400 is past 1920, so x becomes
    // 1920 - 400 - 20 = 1500. For the bottom, 1000 + 150 is past 1040, so y becomes 1040 - 150 -
    // 30 = 860.
    const QRect full(0, 0, 1920, 1040);
    QTest::newRow("inside stays") << full << QPoint(100, 100) << QSize(400, 150) << QPoint(100, 100);
    QTest::newRow("right edge") << full << QPoint(1800, 100) << QSize(400, 150) << QPoint(1500, 100);
    QTest::newRow("bottom edge") << full << QPoint(100, 1000) << QSize(400, 150) << QPoint(100, 860);
    // 1520 + 400 = 1920 and 890 + 150 = 1040, so it touches both edges and still stays. The gap
    // applies only to a window that has to be moved.
    QTest::newRow("exactly fits") << full << QPoint(1520, 890) << QSize(400, 150) << QPoint(1520, 890);
    // A window larger than the area cannot fit, so its left or top edge wins and is kept visible
    // at 20. The other coordinate is left alone.
    QTest::newRow("wider than the area") << full << QPoint(300, 10) << QSize(2000, 150) << QPoint(20, 10);
    QTest::newRow("higher than the area") << full << QPoint(10, 300) << QSize(100, 1100) << QPoint(10, 20);
    // The area need not start at 0, as on a second screen: the left limit is 1920 + 20 = 1940.
    QTest::newRow("left of the area") << QRect(1920, 0, 1280, 1000) << QPoint(1000, 50) << QSize(300, 100)
                                      << QPoint(1940, 50);
    QTest::newRow("above the area") << QRect(0, 40, 800, 560) << QPoint(10, 0) << QSize(300, 100)
                                    << QPoint(10, 60);
}

void DialogsTest::FitToWorkAreaMovesInside() {
    QFETCH(QRect, area);
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(FitToWorkArea(area, pos, size.width(), size.height()), expected);
}

void DialogsTest::BottomRightOfIsTheCornerOnScreen() {
    QWidget form;
    form.setGeometry(200, 100, 300, 200);
    auto* button = new QPushButton(QStringLiteral("Start"), &form);
    button->setGeometry(10, 20, 30, 40);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Read only after the window is exposed, because the window manager may put it somewhere other
    // than the geometry asked for.
    const QPoint origin = form.mapToGlobal(QPoint(0, 0));
    // The corner lies just past the last pixel: 10 + 30 = 40 and 20 + 40 = 60. The second call
    // adds its offset to that, giving 45 and 57.
    QCOMPARE(BottomRightOf(*button), origin + QPoint(40, 60));
    QCOMPARE(BottomRightOf(*button, QPoint(5, -3)), origin + QPoint(45, 57));
    // A window without parent: its own corner.
    QWidget lone;
    lone.setGeometry(50, 60, 70, 80);
    // 50 + 70 = 120 and 60 + 80 = 140. The widget is not shown, so its geometry is still the one
    // set above.
    QCOMPARE(BottomRightOf(lone), QPoint(120, 140));
}

// ---- password dialog ----

void DialogsTest::PasswordPromptResults_data() {
    // The results are 1 for OK, 2 for Cancel and 6 for Skip. Only OK hands the typed text to the
    // caller; the other ways out leave the old password in place.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("press");  // a button's object name, or "Escape"
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("password");  // what the caller holds afterwards
    QTest::newRow("OK takes the text") << "n3w Päss" << "OKBtn" << 1 << "n3w Päss";
    QTest::newRow("Enter is OK") << "typed" << "Return" << 1 << "typed";
    // An empty password confirmed with OK is an answer of its own: the result is 1 and the
    // caller's password is emptied, unlike Cancel.
    QTest::newRow("OK with an empty field") << "" << "OKBtn" << 1 << "";
    QTest::newRow("Skip") << "typed" << "btnSkip" << 6 << "old";
    QTest::newRow("Cancel keeps the old one") << "typed" << "CancelBtn" << 2 << "old";
    QTest::newRow("Escape is Cancel") << "typed" << "Escape" << 2 << "old";
    QTest::newRow("closing is Cancel") << "typed" << "Close" << 2 << "old";
}

void DialogsTest::PasswordPromptResults() {
    QFETCH(QString, typed);
    QFETCH(QString, press);
    QFETCH(int, result);
    QFETCH(QString, password);
    // Starts with a known value, so the test can tell a password that was kept from one that was
    // replaced.
    TSecretBytes pwd("old");
    int encMode = 0;
    QString shownPrompt, shownTitle;
    // Each flag starts as the opposite of what is expected, so the checks below fail if the
    // answering function did not get that far.
    bool fieldWasFilled = false, skipShown = false, groupShown = true;
    TModalAnswer answer([&](QWidget* d) {
        shownTitle = d->windowTitle();
        shownPrompt = Child<QLabel>(d, "lblPrompt")->text();
        auto* edit = Child<QLineEdit>(d, "edtPwd");
        fieldWasFilled = edit->text() == QLatin1String("old");
        skipShown = Child<QPushButton>(d, "btnSkip")->isVisible();
        groupShown = Child<QGroupBox>(d, "gbEncrypt")->isVisible();
        // The field has the focus from the start, so the user can type without clicking first.
        QCOMPARE(d->focusWidget(), edit);
        // The field comes filled with the old password. Deleting it first makes the row with
        // nothing typed a truly empty field.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, typed);
        if (press == QLatin1String("Escape")) QTest::keyClick(edit, Qt::Key_Escape);
        else if (press == QLatin1String("Return")) QTest::keyClick(edit, Qt::Key_Return);
        else if (press == QLatin1String("Close")) d->close();
        else ClickChild(d, press);
    });
    // This is the form the restore uses: the Skip button is shown and the key length group is
    // hidden.
    const int r = InputPassword("Title", "To restore encrypted file:\n/b/a.enc\nrequires a password!", true, false,
                                pwd, encMode);
    QVERIFY(answer.Answered());
    QCOMPARE(r, result);
    QCOMPARE(QString::fromStdString(pwd.Bytes()), password);
    QCOMPARE(shownTitle, QStringLiteral("Title"));
    QVERIFY(shownPrompt.contains(QStringLiteral("/b/a.enc")));
    QVERIFY(fieldWasFilled);
    QVERIFY(skipShown);
    QVERIFY(!groupShown);
    // With the group hidden there is nothing to choose, so the key length mode comes back as it
    // went in.
    QCOMPARE(encMode, 0);
}

void DialogsTest::PasswordPromptHeights() {
    // The restore's form (Skip, no key length) is the group's height lower than the full form.
    int withGroup = 0, without = 0, groupHeight = 0;
    bool skipShownInFull = true;
    // The first pass opens the full form with the key length group, the second the restore's form
    // with Skip. Each uses a new dialog, so no height is carried over.
    for (bool enc : {true, false}) {
        TPasswordDialog dialog;
        TSecretBytes pwd;
        int mode = 0;
        TModalAnswer answer([&](QWidget* d) {
            (enc ? withGroup : without) = d->height();
            if (enc) {
                groupHeight = Child<QGroupBox>(d, "gbEncrypt")->height();
                skipShownInFull = Child<QPushButton>(d, "btnSkip")->isVisible();
            }
            // The buttons keep to the bottom edge.
            auto* ok = Child<QPushButton>(d, "OKBtn");
            // Checked in both passes: the buttons have to move up when the group is left out, or
            // the lower form would cut them off.
            QVERIFY(d->height() - (ok->y() + ok->height()) < 20);
            ClickChild(d, "CancelBtn");
        });
        dialog.Execute("t", "p", !enc, enc, pwd, mode);
        QVERIFY(answer.Answered());
    }
    QCOMPARE(TPasswordDialog::kDesignHeight - TPasswordDialog::kGroupHeight, 135);
    // Only lower limits, so the real window may be larger than its design height.
    QVERIFY(without >= 135);
    QVERIFY(withGroup >= TPasswordDialog::kDesignHeight);
    QVERIFY(!skipShownInFull);
    // Either measure will do: the difference has to reach the group's design height or the height
    // the group really had on screen.
    QVERIFY2(withGroup - without >= TPasswordDialog::kGroupHeight || withGroup - without >= groupHeight,
             qPrintable(QStringLiteral("%1 vs %2").arg(withGroup).arg(without)));
}

void DialogsTest::PasswordKeyLength_data() {
    // The modes with a button are 0 for Automatic, 1 for 128 and 3 for 256. Mode 2 has none: it is
    // shown as Automatic and comes back as 0 even if the user changes nothing.
    QTest::addColumn<int>("modeIn");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("choose");  // empty: leave as shown
    QTest::addColumn<int>("modeOut");
    QTest::newRow("256 stays 256") << 3 << "rbEnc256" << "" << 3;
    QTest::newRow("2 shows Automatic") << 2 << "rbEncAuto" << "" << 0;
    QTest::newRow("1 shows 128") << 1 << "rbEnc128" << "" << 1;
    QTest::newRow("choose 128") << 0 << "rbEncAuto" << "rbEnc128" << 1;
    QTest::newRow("choose 256") << 1 << "rbEnc128" << "rbEnc256" << 3;
}

void DialogsTest::PasswordKeyLength() {
    QFETCH(int, modeIn);
    QFETCH(QString, checked);
    QFETCH(QString, choose);
    QFETCH(int, modeOut);
    TSecretBytes pwd;
    int mode = modeIn;
    bool wasChecked = false;
    TModalAnswer answer([&](QWidget* d) {
        wasChecked = Child<QRadioButton>(d, checked)->isChecked();
        if (!choose.isEmpty()) QTest::mouseClick(Child<QRadioButton>(d, choose), Qt::LeftButton);
        // The caller's password is empty here, so the field needs no clearing before typing.
        QTest::keyClicks(Child<QLineEdit>(d, "edtPwd"), "pw");
        ClickChild(d, "OKBtn");
    });
    QCOMPARE(InputPassword("t", "p", false, true, pwd, mode), 1);
    QVERIFY(wasChecked);
    QCOMPARE(mode, modeOut);
    QCOMPARE(pwd.Bytes(), std::string("pw"));
}

// ---- time comparison dialog ----

void DialogsTest::ToleranceField_data() {
    // The field takes 1 to 7200. A given value is brought into that range for display, so 0 shows
    // as 1 and 9999 as 7200, and OK then returns the shown number.
    QTest::addColumn<int>("given");
    QTest::addColumn<QString>("typed");  // empty: nothing typed
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("result");
    QTest::newRow("as given") << 2 << "" << 2 << 2;
    QTest::newRow("typed value") << 2 << "30" << 2 << 30;
    // Text that is no number gives 1, and not the value that was given before.
    QTest::newRow("not a number reads as 1") << 2 << "abc" << 2 << 1;
    // Types a single space, because an empty string in this column means that nothing is typed.
    // The space replaces the selected 5 and leaves no number.
    QTest::newRow("empty reads as 1") << 5 << " " << 5 << 1;
    QTest::newRow("above the range") << 2 << "9000" << 2 << 7200;
    QTest::newRow("given 0 shows 1") << 0 << "" << 1 << 1;
    QTest::newRow("given 9999 shows 7200") << 9999 << "" << 7200 << 7200;
    QTest::newRow("upper bound") << 7200 << "" << 7200 << 7200;
}

void DialogsTest::ToleranceField() {
    QFETCH(int, given);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(int, result);
    TTimeCompareDialog dialog;
    int diff = given;
    bool dst = true;
    int seen = -1;
    TModalAnswer answer([&](QWidget* d) {
        auto* spin = Child<QSpinBox>(d, "edTimeDiff");
        seen = spin->value();
        if (!typed.isEmpty()) {
            spin->setFocus();
            // Selects the shown number so that the typing replaces it. Otherwise the new digits
            // would join the old ones.
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, typed);
        }
        // Turns the box from checked to unchecked, so each row also proves that OK writes this
        // second value back.
        QTest::mouseClick(Child<QCheckBox>(d, "cbDstIgnore"), Qt::LeftButton);
        ClickChild(d, "OKBtn");
    });
    QVERIFY(dialog.Execute(diff, dst));
    QCOMPARE(seen, shown);
    QCOMPARE(diff, result);
    QCOMPARE(dst, false);
}

void DialogsTest::TimeDialogCancelKeepsValues() {
    TTimeCompareDialog dialog;
    // The field would show 7200 for this value. Getting 9999 back proves that the caller's
    // variables are written on OK only.
    int diff = 9999;  // a stored value outside the range stays as it is
    bool dst = false;
    TModalAnswer answer([&](QWidget* d) {
        QTest::keyClicks(Child<QSpinBox>(d, "edTimeDiff"), "5");
        QTest::mouseClick(Child<QCheckBox>(d, "cbDstIgnore"), Qt::LeftButton);
        ClickChild(d, "CancelBtn");
    });
    QVERIFY(!dialog.Execute(diff, dst));
    QCOMPARE(diff, 9999);
    QCOMPARE(dst, false);
}

void DialogsTest::TimeDialogShortFormShowsWhatTheWindowUses() {
    TTimeCompareDialog dialog;
    int diff = 2;
    bool dst = true;
    // Each flag starts as the opposite of what the short form should show.
    bool sizeShown = true, dstShown = false, dstChecked = false, newer = false, modeShown = false;
    TModalAnswer answer([&](QWidget* d) {
        sizeShown = Child<QGroupBox>(d, "gbSize")->isVisible();
        dstShown = Child<QCheckBox>(d, "cbDstIgnore")->isVisible();
        dstChecked = Child<QCheckBox>(d, "cbDstIgnore")->isChecked();
        modeShown = Child<QGroupBox>(d, "gbMode")->isVisible();
        newer = Child<QRadioButton>(d, "rbNewer")->isChecked();
        // The short call has no parameter for the compare mode, so this choice stays inside the
        // dialog and reaches no variable of the caller.
        QTest::mouseClick(Child<QRadioButton>(d, "rbExact"), Qt::LeftButton);
        // The key goes to the dialog itself and not to a button: Enter has to act as OK.
        QTest::keyClick(d, Qt::Key_Return);
    });
    QVERIFY(dialog.Execute(diff, dst));
    QVERIFY(!sizeShown);
    QVERIFY(dstShown);
    QVERIFY(dstChecked);
    QVERIFY(modeShown);
    QVERIFY(newer);
    // The long form with the size group: the compare mode chosen before comes back.
    int diff2 = 3;
    // Both go in as true. The click on rbNewer has to bring exact back as false, while csize is
    // not touched and has to stay true.
    bool dst2 = false, exact = true, csize = true;
    bool exactShown = false, sizeChecked = false, sizeVisible = false;
    TModalAnswer answer2([&](QWidget* d) {
        exactShown = Child<QRadioButton>(d, "rbExact")->isChecked();
        sizeVisible = Child<QGroupBox>(d, "gbSize")->isVisible();
        sizeChecked = Child<QCheckBox>(d, "cbSize")->isChecked();
        QTest::mouseClick(Child<QRadioButton>(d, "rbNewer"), Qt::LeftButton);
        ClickChild(d, "OKBtn");
    });
    QVERIFY(dialog.Execute(QPoint(-1, -1), false, false, true, diff2, dst2, exact, csize));
    QVERIFY(exactShown && sizeVisible && sizeChecked);
    QCOMPARE(exact, false);
    QCOMPARE(csize, true);
}

void DialogsTest::TimeDialogAtPointStaysInside() {
    TTimeCompareDialog dialog;
    int diff = 2;
    bool dst = false, exact = false, csize = false;
    const QRect area = WorkAreaNear(QPoint(0, 0));
    QRect shownAt;
    TModalAnswer answer([&](QWidget* d) {
        // The position is taken with the window frame and the size without it.
        shownAt = QRect(d->frameGeometry().topLeft(), d->size());
        ClickChild(d, "CancelBtn");
    });
    // Bottom-left corner asked at the work area's bottom-right: moved back inside.
    dialog.Execute(area.bottomRight(), true, true, false, diff, dst, exact, csize);
    QVERIFY(area.contains(shownAt.topLeft()));
    // For an area 800 wide starting at 0 and a dialog 300 wide this gives 800 - 300 - 20 = 480. It
    // adds x and width because QRect::right() is one less than that sum.
    QCOMPARE(shownAt.x(), area.x() + area.width() - shownAt.width() - 20);
    // Here the height is simply taken off the point's y. In an area 600 high starting at 0,
    // bottom() is 599, and a dialog 200 high starts at 399. It fits there, so no gap is added.
    QCOMPARE(shownAt.y(), area.bottom() - shownAt.height());  // its bottom edge at the point
}

// ---- message boxes ----

void DialogsTest::ConfirmAnswers_data() {
    // Only Yes and Enter confirm. Escape and closing the window count as No, so nothing is created
    // unless the user agrees.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("Enter takes the default Yes") << "Enter" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("closing") << "Close" << false;
}

void DialogsTest::ConfirmAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, yes);
    QString caption;
    TModalAnswer answer([&](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        QVERIFY(box != nullptr);
        caption = box->windowTitle();
        // Enter answers Yes only because Yes is the default button.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
        if (how == QLatin1String("Yes")) QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        else if (how == QLatin1String("No")) QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        else if (how == QLatin1String("Enter")) QTest::keyClick(box, Qt::Key_Return);
        else if (how == QLatin1String("Escape")) QTest::keyClick(box, Qt::Key_Escape);
        else box->close();
    });
    QCOMPARE(ConfirmAt(QPoint(10, 10), QStringLiteral("Destination directory not found - create?")), yes);
    QCOMPARE(caption, QStringLiteral("Confirm"));
}

void DialogsTest::BoxesArePlacedStayOnTopAndPlainText() {
    const QPoint at(30, 40);
    QPoint shownAt;
    bool onTop = false;
    Qt::TextFormat format = Qt::AutoText;
    QString caption;
    TModalAnswer answer([&](QWidget* d) {
        shownAt = d->frameGeometry().topLeft();
        onTop = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        format = static_cast<QMessageBox*>(d)->textFormat();
        caption = d->windowTitle();
        QTest::keyClick(d, Qt::Key_Return);
    });
    // The tags have to appear as typed. As rich text, a file name with a "<" in it could lose part
    // of what the user should read.
    QCOMPARE(ErrorAt(at, QStringLiteral("<b>not bold</b>")), int(mrOk));
    QCOMPARE(shownAt, at);
    QVERIFY(onTop);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(caption, QStringLiteral("Error"));

    // Centred when no point is given; a title replaces the type's caption.
    QRect centred;
    TModalAnswer answer2([&](QWidget* d) {
        centred = d->geometry();
        caption = d->windowTitle();
        // A box with nothing but OK returns mrOk for Escape as well, so callers see one result
        // however it is closed.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(InfoBoxAt(QStringLiteral("QvRestore 3.1"), QStringLiteral("text"), QPoint(-1, -1)), int(mrOk));
    const QRect area = WorkAreaNear(QPoint(0, 0));
    // (within the width of the window frame)
    QVERIFY(qAbs(centred.center().x() - area.center().x()) <= 3);
    QVERIFY(qAbs(centred.center().y() - area.center().y()) <= 3);
    QCOMPARE(caption, QStringLiteral("QvRestore 3.1"));
}

void DialogsTest::TimedBoxClosesItself() {
    QElapsedTimer t;
    t.start();
    // No answer is set up, so the call returns only if the box closes by itself. The last argument
    // is the time in seconds.
    QCOMPARE(InfoBoxTimed(QStringLiteral("Quorvel"), QStringLiteral("Closing"), 2), int(mrOk));
    // Not before its time (how much later depends on the machine).
    QVERIFY(t.elapsed() >= 1900);
}

void DialogsTest::TimedBoxOkReturnsAtOnce() {
    // The timed box is not modal: find it among the windows.
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Hidden top-level widgets may be in the list too, so only a visible message box gets
            // the click.
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    QElapsedTimer t;
    t.start();
    QCOMPARE(InfoBoxTimed(QStringLiteral("Quorvel"), QStringLiteral("Closing"), 30), int(mrOk));
    // The full time is 30 seconds, so anything under 29 shows that the click ended the wait.
    QVERIFY(t.elapsed() < 29000);
}

// ---- information dialog ----

void DialogsTest::DetailDialogOpensAndClosesItsList() {
    // The list height and the row count start at -1, a value no real list has, so the expected 0
    // rows cannot come from a list that was not looked at.
    int closedHeight = 0, openHeight = 0, listHeight = -1, rows = -1;
    bool listShownAtStart = true;
    QString caption;
    TModalAnswer answer([&](QWidget* d) {
        auto* list = Child<QListWidget>(d, "lbDetails");
        listShownAtStart = list->isVisible();
        closedHeight = d->height();
        caption = d->windowTitle();
        ClickChild(d, "btDetails");
        openHeight = d->height();
        listHeight = list->height();
        rows = list->count();
        ClickChild(d, "btDetails");
        // Closing the list has to give back the exact height from before. A difference would add
        // up each time the user opens and closes it.
        QCOMPARE(d->height(), closedHeight);
        ClickChild(d, "btDetails");
        // Leaves the dialog while the list is open, by Escape instead of a button.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // The empty title is replaced by "Information". The list is empty as well, and the details
    // button still has to open it.
    ShowDetailInfo(QPoint(-1, -1), QString(), QStringLiteral("0 files copied - 0 errors"), TInfoIcon::iiError, {});
    QVERIFY(answer.Answered());
    QVERIFY(!listShownAtStart);
    QCOMPARE(caption, QStringLiteral("Information"));
    QVERIFY(closedHeight >= TDetailInfoDialog::kTopHeight);
    // The window grows by exactly the height of the list, so the part above keeps its size.
    QCOMPARE(openHeight - closedHeight, TDetailInfoDialog::kListHeight);
    QCOMPARE(listHeight, TDetailInfoDialog::kListHeight);
    QCOMPARE(rows, 0);
}

void DialogsTest::DetailDialogCopiesAndSavesTheList() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("errors.txt"));
    // The "ä" shows whether the saved file is UTF-8, and the leading blanks of the second line
    // have to survive both copying and saving.
    const QStringList lines{QStringLiteral("Error restoring file: /b/ä.gz"), QStringLiteral("   Error: Corrupt file (gunzip)")};
    TDetailInfoDialog dialog;
    // Answers the question for a file name with a fixed path, so no file dialog opens that the
    // test would have to operate.
    dialog.SetAskSaveName([&](QWidget*) { return file; });
    TModalAnswer answer([&](QWidget* d) {
        ClickChild(d, "btDetails");
        QVERIFY(Child<QToolButton>(d, "btCopy")->isVisible());
        ClickChild(d, "btCopy");
        ClickChild(d, "btSave");
        // Only the selected line with Ctrl+C.
        auto* list = Child<QListWidget>(d, "lbDetails");
        list->setCurrentRow(1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        ClickChild(d, "OKBtn");
    });
    QApplication::clipboard()->clear();
    QString all;
    // The clipboard is written twice while the dialog is open: first the whole list, then the
    // selected line. This keeps the first text, which would be gone by the time Execute returns.
    // An empty text, as left by clear(), is passed over.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [&] {
        if (all.isEmpty()) all = QApplication::clipboard()->text();
    });
    dialog.Execute(QPoint(20, 20), QStringLiteral("Restore files from backup"), QStringLiteral("1 files copied - 1 errors"),
                   TInfoIcon::iiError, lines);
    // Each line ends with a line break, the last one too. The saved file has the same form.
    QCOMPARE(all, lines.join('\n') + '\n');
    QCOMPARE(QApplication::clipboard()->text(), lines[1] + '\n');
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), lines.join('\n') + '\n');
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Restore files from backup"));
}

void DialogsTest::DetailDialogSaveFailureIsTold() {
    QTemporaryDir tmp;
    TDetailInfoDialog dialog;
    // The folder does not exist, so the file cannot be created there.
    dialog.SetAskSaveName([&](QWidget*) { return tmp.filePath(QStringLiteral("no-such-folder/errors.txt")); });
    QString told;
    TModalAnswer answer([&](QWidget* d) {
        ClickChild(d, "btDetails");
        // The second answer has to be ready before btSave is clicked: the error box opens inside
        // that click, which returns only when the box is closed. That is why Answered can be
        // checked right after it.
        TModalAnswer error([&](QWidget* box) {
            told = static_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, Qt::Key_Return);
        }, d);
        ClickChild(d, "btSave");
        QVERIFY(error.Answered());
        // A failed save leaves the dialog open, so the user can try another place; it still has to
        // be closed here.
        ClickChild(d, "OKBtn");
    });
    dialog.Execute(QPoint(-1, -1), QString(), QStringLiteral("x"), TInfoIcon::iiInfo, {QStringLiteral("line")});
    // The message names the path, so the user can see which place failed.
    QVERIFY(told.contains(QStringLiteral("no-such-folder")));
}

// The main function made here creates the QApplication that the widgets need. The include after it
// brings in the moc code, which a Q_OBJECT class defined in a .cpp file has to pull in itself.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
