#pragma once
// The program's message boxes and its empty main window, in plain Xlib (Xft draws the text): a small
// program that talks to the X server itself anyway needs no toolkit for one box with one button.
#include "terminate/InfoBox.h"

#include <X11/Xlib.h>

#include <string>

namespace qv::terminate {

// WM_CLASS class of the boxes, by which scripts and tests find them. Enter, Space and Escape press OK;
// the window manager's close button gives Cancel.
inline constexpr const char* kBoxClass = "QvTerminateMessage";

// Shows a box with an icon, `message` (lines split at "\n"), an OK button and `title` as its caption,
// centred on the primary monitor and kept above other windows, and waits until the user closes it or,
// with `timeoutSeconds` > 0, until that time has passed (then OK). Returns the result, or -1 when no font
// could be loaded to show it.
int ShowMessageBox(Display* display, EBoxIcon icon, const std::string& title, const std::string& message,
                   int timeoutSeconds, const std::string& okText);

// The program's empty main window at the screen's top-left corner, shown until the user closes it.
void ShowMainWindowUntilClosed(Display* display, const std::string& caption);

}  // namespace qv::terminate
