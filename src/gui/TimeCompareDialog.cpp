/*
 * Lets the user set how files are compared: a tolerance in seconds, the one-hour rule, the mode
 * and the size check. The constructor builds the controls; each Execute then loads them from the
 * caller's variables, fits and places the window, runs it modally and copies the controls back
 * only after OK. The tolerance field accepts free typing and turns its text into a number in one
 * place, valueFromText, which both fixup and the final read use.
 */
#include "gui/TimeCompareDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/Translate.h"
#include "gui/TimeCompareTexts.h"
#include "gui/Accelerators.h"
#include "gui/Glyphs.h"
#include "gui/MessageBoxes.h"
#include "gui/Placement.h"
#include "gui/QtText.h"

namespace qv {

namespace {

constexpr int kMinDiff = 1;
constexpr int kMaxDiff = 7200;

}  // namespace

TToleranceSpin::TToleranceSpin(QWidget* parent) : QSpinBox(parent) {
    setRange(kMinDiff, kMaxDiff);
    setValue(2);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// Answers Intermediate, not Invalid, for text that is no number or out of range, so typing is not
// blocked; "0" or an empty field may stand until fixup or ValueOfText makes it 1.
QValidator::State TToleranceSpin::validate(QString& input, int&) const {
    // Any text may be typed; what it stands for is decided when it is read.
    bool ok = false;
    const int v = input.trimmed().toInt(&ok);
    return ok && v >= kMinDiff && v <= kMaxDiff ? QValidator::Acceptable : QValidator::Intermediate;
}

// Parsed as 64 bits so that a number too big for an int still reaches the clamp: "3000000000"
// gives 7200 and "0" gives 1, while "abc" does not parse and gives 1.
int TToleranceSpin::valueFromText(const QString& text) const {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) return kMinDiff;
    return static_cast<int>(std::clamp<qlonglong>(v, kMinDiff, kMaxDiff));
}

void TToleranceSpin::fixup(QString& input) const { input = QString::number(valueFromText(input)); }

// Reads the edit line itself, so the result does not depend on whether the spin box has already
// taken over the typed text.
int TToleranceSpin::ValueOfText() const { return valueFromText(lineEdit()->text()); }

TTimeCompareDialog::TTimeCompareDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TimeCompareDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(Qs(Translate(texts::timecompare::kCaption)));

    OKBtn = new QPushButton(GlyphIcon(TGlyph::Ok), Qs(Translate(texts::timecompare::kOk)), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(GlyphIcon(TGlyph::Cancel), Qs(Translate(texts::timecompare::kCancel)), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    gbTime = new QGroupBox(Qs(Translate(texts::timecompare::kGroupTime)), this);
    gbTime->setObjectName(QStringLiteral("gbTime"));
    Label5 = new QLabel(Qs(Translate(texts::timecompare::kTolerance)), gbTime);
    Label5->setObjectName(QStringLiteral("Label5"));
    edTimeDiff = new TToleranceSpin(gbTime);
    edTimeDiff->setObjectName(QStringLiteral("edTimeDiff"));
    Label5->setBuddy(edTimeDiff);
    cbDstIgnore = new QCheckBox(Qs(Translate(texts::timecompare::kIgnoreOneHour)), gbTime);
    cbDstIgnore->setObjectName(QStringLiteral("cbDstIgnore"));
    auto* diffRow = new QHBoxLayout;
    diffRow->addWidget(Label5);
    diffRow->addWidget(edTimeDiff);
    diffRow->addStretch();
    auto* timeLayout = new QVBoxLayout(gbTime);
    timeLayout->addLayout(diffRow);
    timeLayout->addWidget(cbDstIgnore);

    gbSize = new QGroupBox(Qs(Translate(texts::timecompare::kGroupSize)), this);
    gbSize->setObjectName(QStringLiteral("gbSize"));
    cbSize = new QCheckBox(Qs(Translate(texts::timecompare::kCompareSize)),
                           gbSize);
    cbSize->setObjectName(QStringLiteral("cbSize"));
    auto* sizeLayout = new QVBoxLayout(gbSize);
    sizeLayout->addWidget(cbSize);

    gbMode = new QGroupBox(Qs(Translate(texts::timecompare::kGroupMode)), this);
    gbMode->setObjectName(QStringLiteral("gbMode"));
    rbNewer = new QRadioButton(Qs(Translate(texts::timecompare::kNewerOnly)), gbMode);
    rbNewer->setObjectName(QStringLiteral("rbNewer"));
    rbNewer->setChecked(true);
    rbExact = new QRadioButton(Qs(Translate(texts::timecompare::kAllDiffering)), gbMode);
    rbExact->setObjectName(QStringLiteral("rbExact"));
    auto* modeLayout = new QVBoxLayout(gbMode);
    modeLayout->addWidget(rbNewer);
    modeLayout->addWidget(rbExact);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbTime);
    layout->addWidget(gbSize);
    layout->addWidget(gbMode);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TTimeCompareDialog::reject);
    AddAccelerators(*this);
    resize(kDesignWidth, kDesignHeight);
}

// Escape and the window's close button also arrive here, so they end exec() with the same code as
// the Cancel button.
void TTimeCompareDialog::reject() { done(mrCancel); }

bool TTimeCompareDialog::Execute(QPoint pos, bool bottomPos, bool showDiff, bool showSize, int& aDiff, bool& aDlSt,
                                 bool& aExact, bool& aCSize) {
    edTimeDiff->setValue(aDiff);  // a value outside the range moves to the nearer bound
    cbDstIgnore->setVisible(showDiff);
    // Set even when hidden: the box then carries the caller's value unchanged to the write-back
    // after OK. The same holds for cbSize.
    cbDstIgnore->setChecked(aDlSt);
    // The two buttons share a parent and exclude each other, so checking one also clears the
    // choice left from an earlier call.
    if (aExact) rbExact->setChecked(true);
    else rbNewer->setChecked(true);
    gbSize->setVisible(showSize);
    cbSize->setChecked(aCSize);

    // The groups were just shown or hidden, so the layout is brought up to date before its minimum
    // is read.
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    // Fixed size: as designed, larger where the font needs it, smaller by the hidden size group.
    const int designedHeight = kDesignHeight - (showSize ? 0 : gbSize->sizeHint().height());
    // If the hidden size group has a height hint of 60, the designed height is 268 - 60 = 208;
    // should the layout need 230, 230 wins. This must come before the placement, which uses
    // width() and height().
    setFixedSize(std::max(kDesignWidth, needed.width()), std::max(designedHeight, needed.height()));
    if (pos.x() < 0 || pos.y() < 0) {
        PlaceWindow(*this, kNoPosition);
    } else {
        // With bottomPos, a y of 500 and a height of 268 put the top edge at 232.
        const QPoint topLeft = bottomPos ? QPoint(pos.x(), pos.y() - height()) : pos;
        move(FitToWorkArea(topLeft, width(), height()));
    }
    edTimeDiff->setFocus();
    edTimeDiff->selectAll();
    // accept() ends with QDialog::Accepted, so this test relies on mrOk having that value.
    if (exec() != mrOk) return false;
    aDiff = edTimeDiff->ValueOfText();
    aDlSt = cbDstIgnore->isChecked();
    aExact = rbExact->isChecked();
    aCSize = cbSize->isChecked();
    return true;
}

// The mode and the size setting go into locals that are dropped on return.
bool TTimeCompareDialog::Execute(int& aDiff, bool& aDlSt) {
    bool exact = false, size = false;
    return Execute(kNoPosition, false, true, false, aDiff, aDlSt, exact, size);
}

}  // namespace qv
