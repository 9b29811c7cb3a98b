/*
 * Turns a wished screen point into a window position. PlaceWindow centres on the active window's
 * screen when no point is given; otherwise the point picks the nearest monitor, to whose work area
 * FitToWorkArea then adjusts it. Where Qt reports no screen, an area of 800 x 600 stands in.
 */
#include "gui/Placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <limits>

namespace qv {

namespace {

// Distance from a point to a rectangle (0 inside).
qint64 DistanceSquared(const QRect& r, QPoint p) {
    // QRect's right() is the last pixel inside: for a rectangle from 0 with width 100 it is 99, so
    // x = 120 gives dx = 21. 64 bits hold the squares.
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

QScreen* ScreenNear(QPoint pos) {
    if (QScreen* s = QGuiApplication::screenAt(pos)) return s;
    QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QScreen* s : QGuiApplication::screens()) {
        const qint64 d = DistanceSquared(s->geometry(), pos);
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}

QScreen* ActiveScreen() {
    if (QWidget* w = QApplication::activeWindow()) {
        if (QScreen* s = w->screen()) return s;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

QPoint FitToWorkArea(const QRect& workArea, QPoint pos, int w, int h) {
    // Right and bottom are the first pixels outside the area.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    int x = pos.x(), y = pos.y();
    // With a right edge of 1920, x = 1700 and w = 400 give 1500. A window 2000 wide first gets
    // -100, then 20 from the next test: its left edge stays visible and the right one overhangs.
    if (x + w > right) x = right - w - 20;
    if (x < workArea.x()) x = workArea.x() + 20;
    if (y + h > bottom) y = bottom - h - 30;
    if (y < workArea.y()) y = workArea.y() + 20;
    return {x, y};
}

QRect WorkAreaNear(QPoint pos) {
    QScreen* s = ScreenNear(pos);
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

QPoint FitToWorkArea(QPoint pos, int w, int h) { return FitToWorkArea(WorkAreaNear(pos), pos, w, h); }

void FitFormToWorkArea(QWidget& form) {
    const QRect frame = form.frameGeometry();
    form.move(FitToWorkArea(frame.topLeft(), frame.width(), frame.height()));
}

QPoint BottomRightOf(const QWidget& control, QPoint offset) {
    const QRect g = control.geometry();
    QPoint p(g.x() + g.width(), g.y() + g.height());
    // geometry() is relative to the parent, so the parent does the mapping; without one it is
    // already in screen coordinates.
    if (const QWidget* parent = control.parentWidget()) p = parent->mapToGlobal(p);
    return p + offset;
}

void PlaceWindow(QWidget& window, QPoint pos) {
    const QSize size = window.size();
    if (NoPosition(pos)) {
        QScreen* s = ActiveScreen();
        const QRect area = s ? s->availableGeometry() : QRect(0, 0, 800, 600);
        window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        return;
    }
    window.move(FitToWorkArea(pos, size.width(), size.height()));
}

}  // namespace qv
