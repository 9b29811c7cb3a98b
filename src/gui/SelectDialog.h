#pragma once
// A small question with a button per answer and Cancel: the answers in rows of three, the last row
// aligned to the right with Cancel as its last button. Runs on the window thread.
#include <QDialog>
#include <QFont>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;

namespace qv {

class TSelectDialog final : public QDialog {
    Q_OBJECT
public:
    // Client width as designed; buttons 105 x 26, 5 apart, 20 from the left.
    static constexpr int kDesignWidth = 364;
    static constexpr int kButtonWidth = 105;
    static constexpr int kButtonHeight = 26;

    explicit TSelectDialog(QWidget* parent = nullptr);

    // Shows `text` (label font `style`) and one button per caption plus Cancel, modally. Returns the
    // number of the caption pressed, or -1 for Cancel, Escape or closing the window.
    int Execute(const QString& title, const QString& text, QFont::Weight style, const QStringList& captions);
    int Selection() const { return FSelection; }
    // The buttons of the current call, Cancel last.
    const std::vector<QPushButton*>& Buttons() const { return FButtons; }

private:
    void ButtonClick();

    QLabel* lbCaption;
    std::vector<QPushButton*> FButtons;
    int FSelection = -1;
};

// The select dialog of `owner` (made on first use, a child of `owner`, and kept for later calls):
// its Execute.
int SelectOption(QWidget* owner, const QString& title, const QString& text, QFont::Weight style,
                 const QStringList& captions);

}  // namespace qv
