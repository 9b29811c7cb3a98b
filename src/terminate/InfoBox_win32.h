#pragma once
// The program's message boxes and its empty main window, with the system's own message box (user32),
// so the program runs on any Windows without a toolkit.
#include "terminate/InfoBox.h"

#include <string>

namespace qv::terminate {

// UTF-8 to the system's UTF-16.
std::wstring Widen(const std::string& utf8);
// UTF-16 to UTF-8.
std::string Narrow(const std::wstring& wide);

// Shows the system's message box with an icon, `message`, an OK button and `title` as its caption,
// centred on the work area of the primary monitor and kept above other windows, and waits until the user
// closes it or, with `timeoutSeconds` > 0, until that time has passed (then OK). Returns the box's result.
int ShowMessageBox(EBoxIcon icon, const std::string& title, const std::string& message, int timeoutSeconds);

// The program's empty main window at the screen's top-left corner, shown until the user closes it.
void ShowMainWindowUntilClosed(const std::string& caption);

}  // namespace qv::terminate
