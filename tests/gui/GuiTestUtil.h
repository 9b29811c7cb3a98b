#pragma once
// Helpers for driving windows in tests: answering modal dialogs through their real widgets.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qvtest {

// Waits (processing events) until `done` holds or `ms` pass; true when it holds.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000);

// Answers the next modal dialog: once QApplication::activeModalWidget() is a window other than
// `besides`, `answer` runs with it. Returns at once; the answer runs from the event loop of the
// dialog's exec. Answered() tells whether it ran.
class TModalAnswer {
public:
    explicit TModalAnswer(std::function<void(QWidget*)> answer, QWidget* besides = nullptr);
    ~TModalAnswer();
    bool Answered() const { return *FAnswered; }

private:
    std::shared_ptr<bool> FAnswered;
    std::shared_ptr<bool> FAlive;
};

// The child with this object name, of the given type (null when there is none).
template <typename T>
T* Child(QWidget* w, const QString& name) {
    return w ? w->findChild<T*>(name) : nullptr;
}

// Types a text into a widget key by key (any characters, as a keyboard layout would give them).
void TypeText(QWidget* widget, const QString& text);
// Clicks a button of the dialog by object name (through QTest, as a user would).
void ClickChild(QWidget* dialog, const QString& name);
// The text a user reads on a button: its caption without accelerator marks.
QString Caption(const QAbstractButton* button);

}  // namespace qvtest
