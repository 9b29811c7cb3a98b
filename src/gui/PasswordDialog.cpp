/*
 * Asks for a password in a modal dialog and, on request, for a key length. The constructor builds
 * every control once; Execute then fills them, hides what the call does not want, fixes the size,
 * runs the dialog and copies the input back on OK. Each way of closing ends in a modal result
 * number, which exec() hands to Execute. InputPassword wraps this in a dialog made for a single
 * prompt.
 */
#include "gui/PasswordDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "core/Translate.h"
#include "gui/DialogTexts.h"
#include "gui/Accelerators.h"
#include "gui/Glyphs.h"
#include "gui/MessageBoxes.h"
#include "gui/Placement.h"
#include "gui/QtText.h"

namespace qv {

namespace {

// Overwrites the characters of a text the dialog no longer needs (best effort: Qt may hold
// copies of its own, which the field's clear() lets go).
void WipeText(QString& text) {
    text.fill(QChar(u'\0'));
    text.clear();
}

}  // namespace

TPasswordDialog::TPasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(Qs(Translate(kDomainDialogs, texts::dialogs::kPasswordCaption)));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(false);

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lblPrompt->setTextFormat(Qt::PlainText);
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label1 = new QLabel(Qs(Translate(kDomainDialogs, texts::dialogs::kPasswordLabel)), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setPlaceholderText(Qs(Translate(kDomainDialogs, texts::dialogs::kPasswordHint)));
    edtPwd->setAccessibleName(Qs(Translate(kDomainDialogs, texts::dialogs::kPasswordHint)));
    Label1->setBuddy(edtPwd);

    gbEncrypt = new QGroupBox(Qs(Translate(kDomainDialogs, texts::dialogs::kGroupKeyLength)), this);
    gbEncrypt->setObjectName(QStringLiteral("gbEncrypt"));
    // The shared parent gbEncrypt makes the three buttons exclusive, so checking one in Execute
    // unchecks the others without further code.
    rbEncAuto = new QRadioButton(Qs(Translate(kDomainDialogs, texts::dialogs::kKeyAutomatic)), gbEncrypt);
    rbEncAuto->setObjectName(QStringLiteral("rbEncAuto"));
    rbEnc128 = new QRadioButton(Qs(Translate(kDomainDialogs, texts::dialogs::kKey128)), gbEncrypt);
    rbEnc128->setObjectName(QStringLiteral("rbEnc128"));
    rbEnc256 = new QRadioButton(Qs(Translate(kDomainDialogs, texts::dialogs::kKey256)), gbEncrypt);
    rbEnc256->setObjectName(QStringLiteral("rbEnc256"));
    auto* encLayout = new QHBoxLayout(gbEncrypt);
    encLayout->addWidget(rbEncAuto);
    encLayout->addWidget(rbEnc128);
    encLayout->addWidget(rbEnc256);
    encLayout->addStretch();

    btnSkip = new QPushButton(GlyphIcon(TGlyph::Skip), Qs(Translate(kDomainDialogs, texts::dialogs::kSkip)), this);
    btnSkip->setObjectName(QStringLiteral("btnSkip"));
    // Push buttons in a dialog take over Enter when focused unless autoDefault is off; off here
    // and on Cancel, it leaves Enter to OK.
    btnSkip->setAutoDefault(false);
    OKBtn = new QPushButton(GlyphIcon(TGlyph::Ok), Qs(Translate(kDomainDialogs, texts::dialogs::kOk)), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(GlyphIcon(TGlyph::Cancel), Qs(Translate(kDomainDialogs, texts::dialogs::kCancel)), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    connect(btnSkip, &QPushButton::clicked, this, &TPasswordDialog::Skip);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TPasswordDialog::reject);

    auto* pwdRow = new QHBoxLayout;
    pwdRow->addWidget(Label1);
    pwdRow->addWidget(edtPwd, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSkip);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt, 1);
    layout->addLayout(pwdRow);
    layout->addWidget(gbEncrypt);
    // The buttons keep to the bottom edge.
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(edtPwd, rbEncAuto);
    setTabOrder(rbEncAuto, btnSkip);
    setTabOrder(btnSkip, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    AddAccelerators(*this);
    FHgt = kDesignHeight;
    resize(kDesignWidth, kDesignHeight);
}

TPasswordDialog::~TPasswordDialog() {
    // The field may still hold a password when the dialog goes without Execute returning.
    edtPwd->clear();
}

// QDialog sends Escape and the close button here. The base version would return 0; done(mrCancel)
// makes all of them return 2, like the Cancel button.
void TPasswordDialog::reject() { done(mrCancel); }

// Ends with 6, so Execute skips its OK branch and leaves the caller's password and key length as
// they were.
void TPasswordDialog::Skip() { done(mrYes); }

int TPasswordDialog::Execute(const QString& title, const QString& prompt, bool skip, bool enc, TSecretBytes& pwd,
                             int& encMode) {
    setWindowTitle(title);
    lblPrompt->setText(prompt);
    {
        QString current = QString::fromUtf8(pwd.Bytes().data(), static_cast<qsizetype>(pwd.Size()));
        edtPwd->setText(current);
        WipeText(current);
    }
    // Visibility is settled before the size is computed, as a layout leaves hidden widgets out of
    // its minimum.
    btnSkip->setVisible(skip);
    edtPwd->setFocus();
    gbEncrypt->setVisible(enc);
    // Values other than 1 and 3 select automatic; if the group is shown, an encMode of 2 therefore
    // comes back as 0 when OK is pressed without another choice.
    if (encMode == 1) rbEnc128->setChecked(true);
    else if (encMode == 3) rbEnc256->setChecked(true);
    else rbEncAuto->setChecked(true);

    // Designed height, or more when the font or the prompt needs it; without the group the buttons
    // move up by its height.
    const int designed = enc ? FHgt : FHgt - kGroupHeight;
    // Applies the visibility and prompt changes now, so that the minimum below is not one from
    // before them.
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    // Without the group the designed height is 186 - 51 = 135; if the layout needs 150, the dialog
    // gets 150. The size must be fixed before PlaceWindow, which centres by the current size.
    setFixedSize(std::max(kDesignWidth, needed.width()), std::max(designed, needed.height()));
    PlaceWindow(*this, kNoPosition);

    const int result = exec();
    if (result == mrOk) {
        QString text = edtPwd->text();
        QByteArray bytes = text.toUtf8();
        pwd.Assign(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        WipeBytes(bytes.data(), static_cast<size_t>(bytes.size()));
        WipeText(text);
        if (enc) encMode = rbEncAuto->isChecked() ? 0 : rbEnc128->isChecked() ? 1 : 3;
    }
    edtPwd->clear();
    return result;
}

int TPasswordDialog::Execute(const QString& title, const QString& prompt, TSecretBytes& pwd) {
    int encMode = 0;
    return Execute(title, prompt, false, false, pwd, encMode);
}

// The active window becomes the parent, or none if no window is active; the unique_ptr still frees
// the dialog on return, and Qt then removes it from its parent's children.
int InputPassword(const QString& title, const QString& prompt, bool skip, bool enc, TSecretBytes& pwd, int& encMode) {
    auto dialog = std::make_unique<TPasswordDialog>(QApplication::activeWindow());
    return dialog->Execute(title, prompt, skip, enc, pwd, encMode);
}

}  // namespace qv
