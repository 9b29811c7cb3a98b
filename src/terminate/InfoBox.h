#pragma once
// What both systems' message boxes share (InfoBox_posix.h: Xlib; InfoBox_win32.h: the system's
// message box). The program's own copy of the positioned message boxes: only what it uses.
namespace qv::terminate {

enum class EBoxIcon { Information, Error };

// Results of a box: OK (its button, Enter, Escape, or the timeout) and Cancel (closed another way where
// the system tells the two apart).
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;

// The window class (Windows) or WM_CLASS class (X11) of the program's empty main window.
inline constexpr const char* kMainWindowClass = "THauptForm";
// Its client area, placed at the screen's top-left corner.
inline constexpr int kMainWindowWidth = 257;
inline constexpr int kMainWindowHeight = 140;

}  // namespace qv::terminate
