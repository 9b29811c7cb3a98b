#pragma once
// The password prompt: a prompt text, a hidden password field, OK, Cancel and optionally Skip, and
// optionally a choice of AES key length (for callers that set up encryption; the restore never
// shows it). Runs on the window thread.
#include <QDialog>

#include "restore/SecretBytes.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class TPasswordDialog final : public QDialog {
    Q_OBJECT
public:
    // Client size as designed, with the key-length group; without it the group's height less.
    static constexpr int kDesignWidth = 317;
    static constexpr int kDesignHeight = 186;
    static constexpr int kGroupHeight = 51;

    explicit TPasswordDialog(QWidget* parent = nullptr);
    ~TPasswordDialog() override;

    // Shows the dialog modally. Returns 1 (OK), 2 (Cancel, Escape, closing) or 6 (Skip). Only on
    // OK are `pwd` (the typed text as UTF-8 bytes; empty is allowed) and, when `enc` is set,
    // `encMode` (0 automatic, 1 = 128 bit, 3 = 256 bit) changed. `pwd` also fills the field.
    int Execute(const QString& title, const QString& prompt, bool skip, bool enc, TSecretBytes& pwd, int& encMode);
    int Execute(const QString& title, const QString& prompt, TSecretBytes& pwd);

    // The designed client height with the group shown (186).
    int Hgt() const { return FHgt; }

    void reject() override;

private:
    void Skip();

    int FHgt = kDesignHeight;
    QLabel* lblPrompt;
    QLabel* Label1;
    QLineEdit* edtPwd;
    QGroupBox* gbEncrypt;
    QRadioButton* rbEncAuto;
    QRadioButton* rbEnc128;
    QRadioButton* rbEnc256;
    QPushButton* btnSkip;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// A fresh dialog for one prompt: created, shown modally, freed. As TPasswordDialog::Execute.
int InputPassword(const QString& title, const QString& prompt, bool skip, bool enc, TSecretBytes& pwd, int& encMode);

}  // namespace qv
