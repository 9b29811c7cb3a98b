#pragma once
// Where windows and message boxes appear: next to the control the user just worked with, kept
// inside the work area (the screen without its panels) of the monitor nearest to that point.
#include <QPoint>
#include <QRect>

class QWidget;

namespace qv {

// A position with both coordinates negative means "none given": the window is centred instead.
inline bool NoPosition(const QPoint& pos) { return pos.x() < 0 && pos.y() < 0; }
inline const QPoint kNoPosition{-1, -1};

// Moves `pos` so that a window of w x h there stays inside `workArea`: too far right goes to
// 20 pixels left of the right edge, then too far left to 20 right of the left edge; too low goes
// to 30 pixels above the bottom, then too high to 20 below the top (each test on the previous result).
QPoint FitToWorkArea(const QRect& workArea, QPoint pos, int w, int h);
// The same on the work area of the monitor nearest to `pos`.
QPoint FitToWorkArea(QPoint pos, int w, int h);
// Applies FitToWorkArea to the window's own position and size and moves it there.
void FitFormToWorkArea(QWidget& form);
// The screen point of the control's bottom-right corner, plus `offset`.
QPoint BottomRightOf(const QWidget& control, QPoint offset = QPoint(0, 0));
// Centres the window on the screen of the active window (the primary screen when there is none),
// or puts its top-left corner at `pos`, fitted to the work area. Uses the window's size as it is
// now: call it once the size is final (a message box's, in its show event).
void PlaceWindow(QWidget& window, QPoint pos);
// The work area of the monitor nearest to `pos`.
QRect WorkAreaNear(QPoint pos);

}  // namespace qv
