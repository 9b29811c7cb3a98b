#pragma once
// Keyboard accelerators ("&" before a letter) chosen at run time, so that every caption keeps the
// exact text of its catalog entry and no two controls of one window share a letter in any language.
#include <QString>

class QAbstractButton;
class QWidget;

namespace qv {

// Gives every button, group box and label with a buddy below `root` an accelerator that no other
// one of them uses; captions that already carry one keep it. Hidden controls count too.
void AddAccelerators(QWidget& root);
// Sets a caption that changes while the window lives (Start/Stop), with an accelerator that the
// other controls of `root` do not use (the previous one when it is still free and in the text).
void SetCaptionWithAccelerator(QWidget& root, QAbstractButton& button, const QString& text);
// The letter after a single "&" (lower case), or a null character.
QChar AcceleratorOf(const QString& caption);

}  // namespace qv
