#pragma once
// Helpers for driving windows in tests: answering modal dialogs through their real widgets.
#include <QByteArray>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string>

class QAbstractButton;

namespace qvtest {

// Writes a file, with the folders above it; a file that cannot be written ends the test program.
void WriteFile(const QString& path, const QByteArray& data);
// The file's bytes, or "(missing)".
QByteArray ReadFile(const QString& path);
inline std::string S(const QString& s) { return s.toStdString(); }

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

// Answers the modal dialogs of a run one after the other, each by the next handler given, and
// keeps what each dialog said ("Kind: text"). A dialog beyond the script is recorded as unexpected
// and closed, so the run can end and the test fail on its record.
class TDialogScript {
public:
    using THandler = std::function<void(QWidget*)>;
    TDialogScript();
    ~TDialogScript();
    TDialogScript& Then(THandler handler);
    // Everything shown so far, one entry per dialog.
    QStringList Seen() const { return *FSeen; }
    int Left() const;

private:
    struct TState;
    std::shared_ptr<TState> FState;
    std::shared_ptr<QStringList> FSeen;
};

// Answers for the dialogs of a run, through their real buttons (a namespace of their own: some
// tests have helpers of the same names).
namespace answer {
void Press(QWidget* dialog, QMessageBox::StandardButton button);  // fails the test when it is no such box
TDialogScript::THandler Yes();
TDialogScript::THandler No();
TDialogScript::THandler Ok();
// The password prompt: `text` typed, then OK; or Skip.
TDialogScript::THandler Password(const QString& text);
TDialogScript::THandler Skip();
// The summary with errors: the list opened (its lines into `lines`), then closed with OK.
TDialogScript::THandler Summary(QStringList* lines = nullptr);
}  // namespace answer

// What a dialog says: "Confirm: text", "Error: text", "Information: text", "Password: prompt",
// "Summary: info | line | line ...".
QString DescribeDialog(QWidget* dialog);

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
