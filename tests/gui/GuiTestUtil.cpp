#include "GuiTestUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace qvtest {

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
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
    std::weak_ptr<bool> alive = FAlive;
    std::shared_ptr<bool> answered = FAnswered;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, other, alive, answered, answer] {
        if (alive.expired()) {
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == other.data() || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        *answered = true;
        // As a user would meet it: on screen and with its final size.
        (void)QTest::qWaitForWindowExposed(modal);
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

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) QTest::keyClick(widget, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void ClickChild(QWidget* dialog, const QString& name) {
    auto* b = Child<QAbstractButton>(dialog, name);
    if (b == nullptr) qFatal("no button %s", qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

QString Caption(const QAbstractButton* button) {
    QString t = button->text();
    t.remove(QLatin1Char('&'));
    return t;
}

}  // namespace qvtest
