#pragma once
// The settings of the timestamp comparison: the tolerance in seconds and whether a difference of
// one hour (summer/winter time) is ignored; for other callers also the compare mode and the size
// comparison. Created once with the main window, reused by every Execute. Window thread only.
#include <QDialog>
#include <QPoint>
#include <QSpinBox>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qv {

// The tolerance field: whole numbers 1..7200; a value outside moves to the nearer bound, and text
// that is not a whole number reads as 1.
class TToleranceSpin final : public QSpinBox {
    Q_OBJECT
public:
    explicit TToleranceSpin(QWidget* parent = nullptr);
    // The value the text stands for now.
    int ValueOfText() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
};

class TTimeCompareDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 356;
    static constexpr int kDesignHeight = 268;

    explicit TTimeCompareDialog(QWidget* parent = nullptr);

    // Long form. `pos` with a negative coordinate centres the dialog; otherwise its top-left (or,
    // with `bottomPos`, bottom-left) corner goes there, kept inside the work area. Only on OK are
    // the in/out values written; returns true then.
    bool Execute(QPoint pos, bool bottomPos, bool showDiff, bool showSize, int& aDiff, bool& aDlSt, bool& aExact,
                 bool& aCSize);
    // Short form (the main window's): tolerance and one-hour setting only, centred.
    bool Execute(int& aDiff, bool& aDlSt);

    void reject() override;

private:
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* Label5;
    TToleranceSpin* edTimeDiff;
    QCheckBox* cbDstIgnore;
    QGroupBox* gbTime;
    QGroupBox* gbSize;
    QCheckBox* cbSize;
    QGroupBox* gbMode;
    QRadioButton* rbNewer;
    QRadioButton* rbExact;
};

}  // namespace qv
