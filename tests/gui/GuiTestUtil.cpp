/*
 * Lets a test answer modal dialogs that block it inside their own event loop. Timers owned by the
 * application poll the active modal widget every 5 ms, because they keep firing while a dialog's
 * exec runs. TModalAnswer acts on one dialog and then drops its timer, whereas TDialogScript keeps
 * polling, logs each dialog through DescribeDialog and hands it to the next queued handler. The
 * handlers work the real widgets through ClickChild, TypeText and Press, which record a failure
 * instead of stopping the caller. After a failed check the polling code closes the dialog itself,
 * so the blocked exec returns.
 */
#include "GuiTestUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace qvtest {

void WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // Opening with WriteOnly truncates, so earlier content is replaced; a short write is as fatal
    // as a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // The marker also stands for a file that exists but cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so it is checked at least once and wins over a
    // timeout in the same round. The limit is only looked at between rounds: a dialog executed
    // inside processEvents can overrun it.
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

TModalAnswer::TModalAnswer(std::function<void(QWidget*)> answer, QWidget* besides)
    : FAnswered(std::make_shared<bool>(false)), FAlive(std::make_shared<bool>(true)) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QPointer<QWidget> other(besides);
    // Held weakly, so the timer, which belongs to qApp, notices when the TModalAnswer is gone and
    // deletes itself at its next tick.
    std::weak_ptr<bool> alive = FAlive;
    std::shared_ptr<bool> answered = FAnswered;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, other, alive, answered, answer] {
        if (alive.expired()) {
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == other.data() || !modal->isVisible()) return;
        // Stopped before the wait below, which processes events: another tick there would run the
        // answer twice.
        timer->stop();
        timer->deleteLater();
        *answered = true;
        // As a user would meet it: on screen and with its final size.
        (void)QTest::qWaitForWindowExposed(modal);
        // The answer normally closes the dialog and may destroy it, so it is tracked by a QPointer
        // for the check afterwards.
        QPointer<QWidget> shown(modal);
        answer(modal);
        // A check that failed inside the answer left the dialog open: close it, so the test ends.
        if (QTest::currentTestFailed() && shown && shown->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(shown.data())) d->reject();
            else shown->close();
        }
    });
    timer->start();
}

TModalAnswer::~TModalAnswer() { *FAlive = false; }

QString DescribeDialog(QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
        QString kind = QStringLiteral("Box");
        switch (box->icon()) {
            case QMessageBox::Question: kind = QStringLiteral("Confirm"); break;
            case QMessageBox::Critical: kind = QStringLiteral("Error"); break;
            case QMessageBox::Information: kind = QStringLiteral("Information"); break;
            case QMessageBox::Warning: kind = QStringLiteral("Warning"); break;
            default: break;
        }
        return kind + QStringLiteral(": ") + box->text();
    }
    // From here on dialogs are recognised by object name, and the labels and list read below must
    // exist in them.
    if (d->objectName() == QLatin1String("PasswordDialog"))
        return QStringLiteral("Password: ") + d->findChild<QLabel*>(QStringLiteral("lblPrompt"))->text();
    if (d->objectName() == QLatin1String("DetailInfoDialog")) {
        QStringList parts{d->findChild<QLabel*>(QStringLiteral("laInfo"))->text()};
        auto* list = d->findChild<QListWidget*>(QStringLiteral("lbDetails"));
        for (int i = 0; i < list->count(); ++i) parts << list->item(i)->text();
        return QStringLiteral("Summary: ") + parts.join(QStringLiteral(" | "));
    }
    return d->metaObject()->className() + QStringLiteral(": ") + d->windowTitle();
}

struct TDialogScript::TState {
    std::deque<THandler> Handlers;
    // The dialog handled last, so later ticks leave it alone while it is still open. It turns null
    // when the dialog is destroyed, so a new one at the same address still counts as new.
    QPointer<QWidget> Last;
    QTimer* Timer = nullptr;
};

TDialogScript::TDialogScript() : FState(std::make_shared<TState>()), FSeen(std::make_shared<QStringList>()) {
    FState->Timer = new QTimer(qApp);
    FState->Timer->setInterval(5);
    // The callback must not own the state, or the state would live as long as the timer.
    std::weak_ptr<TState> weak = FState;
    std::shared_ptr<QStringList> seen = FSeen;
    QTimer* timer = FState->Timer;
    QObject::connect(timer, &QTimer::timeout, timer, [weak, seen, timer] {
        auto state = weak.lock();
        if (!state) {
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal == state->Last) return;
        (void)QTest::qWaitForWindowExposed(modal);
        state->Last = modal;
        seen->push_back(DescribeDialog(modal));
        if (state->Handlers.empty()) {
            seen->push_back(QStringLiteral("(unexpected)"));
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
            return;
        }
        THandler h = std::move(state->Handlers.front());
        // Taken off the queue before it runs, so a nested dialog gets the following handler.
        state->Handlers.pop_front();
        // Not from inside the timer: the handler may open nested dialogs.
        QPointer<QWidget> target(modal);
        // With the dialog as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, modal, [h, target] {
            if (!target) return;
            h(target);
            // A check that failed inside the handler left the dialog open: close it, so the run ends.
            if (QTest::currentTestFailed() && target && target->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(target.data())) d->reject();
                else target->close();
            }
        });
    });
    FState->Timer->start();
}

TDialogScript::~TDialogScript() {
    FState->Timer->stop();
    FState->Timer->deleteLater();
}

// Queue handlers before their dialogs can appear: polling starts in the constructor, and a dialog
// that meets an empty queue is rejected.
TDialogScript& TDialogScript::Then(THandler handler) {
    FState->Handlers.push_back(std::move(handler));
    return *this;
}

// Counts handlers not yet handed out; one that is still running is no longer included.
int TDialogScript::Left() const { return static_cast<int>(FState->Handlers.size()); }

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Characters from 0x80 up, such as U+00E9, go out as an unknown key that carries the text.
        if (c.unicode() < 0x80) QTest::keyClick(widget, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void ClickChild(QWidget* dialog, const QString& name) {
    auto* b = Child<QAbstractButton>(dialog, name);
    if (b == nullptr) {
        const QString what = QStringLiteral("no button %1 in %2").arg(name, dialog ? DescribeDialog(dialog) : QString());
        // qFail only records the failure; the return leaves this function, and the caller goes on.
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
}

QString Caption(const QAbstractButton* button) {
    QString t = button->text();
    t.remove(QLatin1Char('&'));
    return t;
}

namespace answer {

void Press(QWidget* d, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(d);
    if (box == nullptr || box->button(button) == nullptr) {
        QTest::qFail(qPrintable("not the message box expected: " + DescribeDialog(d)), __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(box->button(button), Qt::LeftButton);
}
TDialogScript::THandler Yes() { return [](QWidget* d) { Press(d, QMessageBox::Yes); }; }
TDialogScript::THandler No() { return [](QWidget* d) { Press(d, QMessageBox::No); }; }
TDialogScript::THandler Ok() { return [](QWidget* d) { Press(d, QMessageBox::Ok); }; }
TDialogScript::THandler Password(const QString& text) {
    return [text](QWidget* d) {
        TypeText(Child<QLineEdit>(d, "edtPwd"), text);
        ClickChild(d, "OKBtn");
    };
}
TDialogScript::THandler Skip() { return [](QWidget* d) { ClickChild(d, "btnSkip"); }; }
TDialogScript::THandler Summary(QStringList* lines) {
    return [lines](QWidget* d) {
        ClickChild(d, "btDetails");
        auto* list = Child<QListWidget>(d, "lbDetails");
        // Lines are taken only from a list that is really showing, so an empty result also reveals
        // that the details did not open. `lines` must outlive the handler.
        if (lines != nullptr && list != nullptr && list->isVisible())
            for (int i = 0; i < list->count(); ++i) lines->push_back(list->item(i)->text());
        ClickChild(d, "OKBtn");
    };
}


}  // namespace answer

}  // namespace qvtest
