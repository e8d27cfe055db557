/*
 * Moves a window by the pointer's travel since the press, in global coordinates because positions
 * relative to the window would shift as it moves.
 */
#include "app/dragtomove.h"
#include <QMouseEvent>
#include <QWidget>

namespace {
QPoint globalPoint(QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->globalPosition().toPoint();
#else
    return event->globalPos();
#endif
}
} // namespace

void DragToMove::dragPress(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Flag = true;
    const QPoint global = globalPoint(event);
    mouse_x = global.x();
    mouse_y = global.y();
    origin_x = window->x();
    origin_y = window->y();
}

void DragToMove::dragMove(QWidget *window, QMouseEvent *event)
{
    if (!Flag)
        return;
    const QPoint global = globalPoint(event);
    // Counted from the press, not from the last move: a pointer going from 500 to 530 takes a
    // window from 100 to 130.
    window->move(origin_x + (global.x() - mouse_x), origin_y + (global.y() - mouse_y));
}

void DragToMove::dragRelease()
{
    Flag = false;
}
