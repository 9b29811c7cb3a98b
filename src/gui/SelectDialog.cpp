/*
 * Asks a modal question with one button per answer plus Cancel and hands back the number of the
 * answer. The constructor makes the parts that stay, a caption and an empty grid; Execute fills
 * the grid anew, fixes the size and runs the dialog. A click passes through ButtonClick, which
 * leaves the button's number in FSelection, where Execute reads it once the dialog has closed.
 * SelectOption keeps one such dialog per owner, so calls for the same owner share its state.
 */
#include "gui/SelectDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Translate.h"
#include "gui/DirDialogTexts.h"
#include "gui/Placement.h"
#include "gui/QtText.h"

namespace qv {

namespace {

constexpr int kColumns = 3;
constexpr char kTagProperty[] = "tag";

}  // namespace

TSelectDialog::TSelectDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectDialog"));
    setWindowTitle(Qs(Translate(kDomainDialogs, texts::dirdialog::kSelectCaption)));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lbCaption = new QLabel(this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setWordWrap(true);
    lbCaption->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(20);
    layout->addWidget(lbCaption);
    // The grid must stay the second item of this layout: Execute fetches it as item 1.
    layout->addLayout(new QGridLayout);
    layout->addStretch();
}

int TSelectDialog::Execute(const QString& title, const QString& text, QFont::Weight style,
                           const QStringList& captions) {
    setWindowTitle(title);
    QFont font = lbCaption->font();
    font.setWeight(style);
    lbCaption->setFont(font);
    lbCaption->setText(text);

    // The buttons of an earlier call go; each call lays out its own.
    for (QPushButton* b : FButtons) b->deleteLater();
    FButtons.clear();
    auto* grid = static_cast<QGridLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(1)->layout());
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(4);
    const int total = static_cast<int>(captions.size()) + 1;
    // Taking one off first keeps a full last row out of fullRows, so rest is 1 to 3. Two captions:
    // total 3, fullRows 0, rest 3, one row from column 0. Three captions: total 4, fullRows 1,
    // rest 1, and Cancel lands in row 1, column 3 - 1 + 0 = 2.
    const int fullRows = (total - 1) / kColumns;
    const int rest = total - kColumns * fullRows;
    for (int number = 0; number < total; ++number) {
        const bool cancel = number == total - 1;
        auto* b = new QPushButton(cancel ? Qs(Translate(kDomainDialogs, texts::dirdialog::kCancel)) : captions[number], this);
        b->setObjectName(QStringLiteral("Button%1").arg(number));
        b->setProperty(kTagProperty, cancel ? -1 : number);
        b->setMinimumSize(kButtonWidth, kButtonHeight);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, &TSelectDialog::ButtonClick);
        const int row = number / kColumns;
        // The last row keeps to the right of the three columns.
        const int column = row < fullRows ? number % kColumns : kColumns - rest + (number - kColumns * fullRows);
        grid->addWidget(b, row, column);
        FButtons.push_back(b);
    }
    for (size_t i = 1; i < FButtons.size(); ++i) setTabOrder(FButtons[i - 1], FButtons[i]);

    layout()->activate();
    setFixedSize(std::max(kDesignWidth, layout()->totalMinimumSize().width()), layout()->totalMinimumSize().height());
    PlaceWindow(*this, kNoPosition);
    // Escape and the window's close button end exec() without ButtonClick, so the answer of an
    // earlier call has to go first.
    FSelection = -1;
    FButtons.front()->setFocus();
    exec();
    return FSelection;
}

void TSelectDialog::ButtonClick() {
    // sender() is set only while a signal is being handled, so this works as a slot and not as a
    // plain call. Cancel accepts the dialog too; its tag of -1 tells it apart.
    FSelection = sender()->property(kTagProperty).toInt();
    accept();
}

int SelectOption(QWidget* owner, const QString& title, const QString& text, QFont::Weight style,
                 const QStringList& captions) {
    auto* dialog = owner->findChild<TSelectDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (dialog == nullptr) dialog = new TSelectDialog(owner);
    return dialog->Execute(title, text, style, captions);
}

}  // namespace qv
