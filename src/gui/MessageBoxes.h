#pragma once
// Message boxes placed next to a control: questions, notices and errors appear with their top-left
// corner at a given screen point (kept inside the work area), or centred when no point is given.
// They stay on top of other windows. Every call runs on the window thread and, except the timed
// box, is modal. Results are the standard modal results below.
#include <QMessageBox>
#include <QPoint>
#include <QString>

#include "gui/Placement.h"

namespace qv {

enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11
};

enum class TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

// The modal result of a standard button (mrNone for none).
int ModalResultOf(QMessageBox::StandardButton button);

// The message form: `title` empty keeps the caption of the dialog type ("Warning", "Error",
// "Information", "Confirm"). `timeout` > 0: shown without blocking the other windows, closed after
// that many seconds with mrOk unless a button was pressed first; the call returns only then.
// The message is plain text (a file name never turns into markup).
int ShowMsgForm(const QString& title, const QString& message, TMsgDlgType type,
                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                QPoint pos, int timeout);
// As ShowMsgForm; the default button is OK when present, else Yes, else Retry.
int MsgBoxAt(const QString& title, const QString& message, TMsgDlgType type,
             QMessageBox::StandardButtons buttons, QPoint pos, int timeout);
// Yes/No question without title; true for Yes (No, Escape and closing the box give false).
bool ConfirmAt(QPoint pos, const QString& message,
               QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
int InfoBoxAt(const QString& title, const QString& message, QPoint pos);
int InfoAt(QPoint pos, const QString& message);
int InfoBox(const QString& message);
int ErrorBoxAt(const QString& title, const QString& message, QPoint pos);
int ErrorAt(QPoint pos, const QString& message);
int ErrorBox(const QString& message);
// Information box centred on the screen that closes itself after `timeout` seconds (mrOk).
int InfoBoxTimed(const QString& title, const QString& message, int timeout);

}  // namespace qv
