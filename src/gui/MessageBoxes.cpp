/*
 * Shows the program's message boxes and returns the answer as a modal result. The helpers for
 * information, errors and questions choose type, buttons and position and all end in ShowMsgForm,
 * which builds the box, waits and translates the pressed button with ModalResultOf. Without a time
 * limit the box is modal; with one it runs an event loop of its own and leaves the other windows
 * usable. Either way the caller is held until the box is done, so events of the application can
 * arrive in the meantime.
 */
#include "gui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <memory>

#include "core/Translate.h"
#include "gui/DialogTexts.h"
#include "gui/QtText.h"

namespace qv {

namespace {

// A message box that places itself when it is shown, once its layout has given it its size.
class TPlacedMessageBox final : public QMessageBox {
public:
    TPlacedMessageBox(QWidget* parent, QPoint pos) : QMessageBox(parent), FPos(pos) {}

protected:
    void showEvent(QShowEvent* event) override {
        // The base class goes first: PlaceWindow has to work with the size the box gets when it is
        // shown.
        QMessageBox::showEvent(event);
        PlaceWindow(*this, FPos);
    }

private:
    QPoint FPos;
};

// Gives the caption for a box without a title of its own. Confirmation leaves the switch and takes
// the return at the end, which also serves any value not listed.
QString TypeCaption(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning:
            return Qs(Translate(kDomainDialogs, texts::dialogs::kWarning));
        case TMsgDlgType::mtError:
            return Qs(Translate(kDomainDialogs, texts::dialogs::kError));
        case TMsgDlgType::mtInformation:
            return Qs(Translate(kDomainDialogs, texts::dialogs::kInformation));
        case TMsgDlgType::mtConfirmation:
            break;
    }
    return Qs(Translate(kDomainDialogs, texts::dialogs::kConfirm));
}

QMessageBox::Icon TypeIcon(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning:
            return QMessageBox::Warning;
        case TMsgDlgType::mtError:
            return QMessageBox::Critical;
        case TMsgDlgType::mtInformation:
            return QMessageBox::Information;
        case TMsgDlgType::mtConfirmation:
            break;
    }
    return QMessageBox::Question;
}

}  // namespace

// Turns Qt's button into the mr value that callers compare with. Buttons not listed give mrNone,
// and so does NoButton, which Qt reports when no standard button was clicked.
int ModalResultOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return mrOk;
        case QMessageBox::Cancel:
            return mrCancel;
        case QMessageBox::Abort:
            return mrAbort;
        case QMessageBox::Retry:
            return mrRetry;
        case QMessageBox::Ignore:
            return mrIgnore;
        case QMessageBox::Yes:
            return mrYes;
        case QMessageBox::No:
            return mrNo;
        case QMessageBox::YesToAll:
            return mrYesToAll;
        case QMessageBox::NoToAll:
            return mrNoToAll;
        case QMessageBox::Close:
            return mrClose;
        default:
            return mrNone;
    }
}

// The timeout is in seconds; zero or less waits for an answer without limit. An empty title is
// replaced by the caption for the type, and NoButton as the default leaves that choice to Qt.
int ShowMsgForm(const QString& title, const QString& message, TMsgDlgType type,
                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                QPoint pos, int timeout) {
    // The box belongs to the active window, so it stays with it; it is freed before returning.
    auto box = std::make_unique<TPlacedMessageBox>(QApplication::activeWindow(), pos);
    box->setObjectName(QStringLiteral("MessageForm"));
    box->setIcon(TypeIcon(type));
    // Messages can contain file names and error texts, which plain text shows as they are, even
    // with characters that look like markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
    box->setWindowTitle(title.isEmpty() ? TypeCaption(type) : title);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (timeout <= 0) {
        box->exec();
        return ModalResultOf(box->standardButton(box->clickedButton()));
    }
    // Timed: the rest of the application keeps its input while the caller waits here.
    box->setWindowModality(Qt::NonModal);
    // The loop is also the context of the connections and of the timer below. It is destroyed
    // before the box, and with it go the handlers that refer to the local variables.
    QEventLoop loop;
    bool pressed = false;
    QObject::connect(box.get(), &QMessageBox::buttonClicked, &loop, [&](QAbstractButton*) {
        // Tells a click apart from the other two ways out of the loop, the timeout and a box that
        // was closed without a button; finished quits the loop without setting this.
        pressed = true;
        loop.quit();
    });
    QObject::connect(box.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    // A timeout of 5 gives 5000 ms. If the user answers sooner, the loop is gone by then and the
    // timer has no effect.
    QTimer::singleShot(timeout * 1000, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
    if (pressed) return ModalResultOf(box->standardButton(box->clickedButton()));
    box->close();
    // Running out of time counts as OK, whichever buttons the box has. A caller offering other
    // choices with a timeout has to expect mrOk as well.
    return mrOk;
}

int MsgBoxAt(const QString& title, const QString& message, TMsgDlgType type,
             QMessageBox::StandardButtons buttons, QPoint pos, int timeout) {
    // The default button is OK if present, else Yes, else Retry: Yes and No give Yes, Retry and
    // Cancel give Retry.
    QMessageBox::StandardButton def = QMessageBox::Retry;
    if (buttons.testFlag(QMessageBox::Ok)) def = QMessageBox::Ok;
    else if (buttons.testFlag(QMessageBox::Yes)) def = QMessageBox::Yes;
    return ShowMsgForm(title, message, type, buttons, def, pos, timeout);
}

// Only Yes gives true. The caller chooses which button Enter presses, and the box waits without a
// time limit.
bool ConfirmAt(QPoint pos, const QString& message, QMessageBox::StandardButton defaultButton) {
    return ShowMsgForm(QString(), message, TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No,
                       defaultButton, pos, 0) == mrYes;
}

int InfoBoxAt(const QString& title, const QString& message, QPoint pos) {
    return ShowMsgForm(title, message, TMsgDlgType::mtInformation, QMessageBox::Ok, QMessageBox::Ok, pos, 0);
}

// The empty title makes ShowMsgForm use the translated caption for information; ErrorAt and
// ErrorBox get the one for errors in the same way.
int InfoAt(QPoint pos, const QString& message) { return InfoBoxAt(QString(), message, pos); }

int InfoBox(const QString& message) { return InfoBoxAt(QString(), message, kNoPosition); }

int ErrorBoxAt(const QString& title, const QString& message, QPoint pos) {
    return ShowMsgForm(title, message, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, pos, 0);
}

int ErrorAt(QPoint pos, const QString& message) { return ErrorBoxAt(QString(), message, pos); }

int ErrorBox(const QString& message) { return ErrorBoxAt(QString(), message, kNoPosition); }

// The result is mrOk both when the user presses OK and when the time runs out, so it does not tell
// whether the message was seen.
int InfoBoxTimed(const QString& title, const QString& message, int timeout) {
    return ShowMsgForm(title, message, TMsgDlgType::mtInformation, QMessageBox::Ok, QMessageBox::Ok, kNoPosition,
                       timeout);
}

}  // namespace qv
