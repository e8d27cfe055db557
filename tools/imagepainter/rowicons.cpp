/*
 * Paints small icons and a placeholder picture in display pixels. Positions are derived from the
 * size passed in, but many offsets and stroke widths are fixed, so a different size changes the
 * proportions and not just the scale. Each function sets its own pen and brush, and later shapes
 * cover earlier ones, so the order of the draw calls matters.
 */
#include "drawings.h"
#include "palette.h"
#include <QPainter>
#include <QPainterPath>

void drawTotalIcon(QPainter &p, const QSizeF &size)
{
    // At 16x16 this is a 15x11 box from (0.5, 2.5) to (15.5, 13.5).
    const QRectF screen(0.5, 2.5, size.width() - 1, size.height() - 5);
    p.setPen(Qt::NoPen);
    p.setBrush(Tone::navy());
    p.drawRoundedRect(screen, 2.5, 2.5);

    // The triangle's corners average to x = (-2.5 - 2.5 + 3.2) / 3 = -0.6, so the shift of 0.6
    // puts its centre of mass on the middle of the screen.
    const QPointF c = screen.center() + QPointF(0.6, 0);
    QPainterPath play;
    play.moveTo(c + QPointF(-2.5, -3.2));
    play.lineTo(c + QPointF(3.2, 0));
    play.lineTo(c + QPointF(-2.5, 3.2));
    play.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(play);
}

void drawThumbnailPlaceholder(QPainter &p, const QSizeF &size)
{
    p.fillRect(QRectF(QPointF(0, 0), size), Tone::mist());

    // A quiet picture mark: frame, a hill and a sun, centred.
    const QColor ink(0xbf, 0xc4, 0xd0);
    // The frame keeps its 42x32 size and is only centred: in a 90x90 image it runs from (24, 29)
    // to (66, 61).
    const QRectF frame(size.width() / 2 - 21, size.height() / 2 - 16, 42, 32);
    p.setPen(roundPen(ink, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 4, 4);

    QPainterPath hills;
    hills.moveTo(frame.left() + 4, frame.bottom() - 4);
    hills.lineTo(frame.left() + 15, frame.top() + 15);
    hills.lineTo(frame.left() + 23, frame.top() + 22);
    hills.lineTo(frame.left() + 29, frame.top() + 17);
    hills.lineTo(frame.right() - 4, frame.bottom() - 4);
    hills.closeSubpath();
    // An outline in the fill's own colour rounds off the sharp peaks. It also applies to the sun,
    // whose radius grows from 3.5 to 4.25.
    p.setPen(roundPen(ink, 1.5));
    p.setBrush(ink);
    p.drawPath(hills);
    p.drawEllipse(QPointF(frame.right() - 10, frame.top() + 9), 3.5, 3.5);
}

void drawStatusIcon(QPainter &p, const QSizeF &size)
{
    const QPointF c(size.width() / 2, size.height() / 2);
    const qreal r = qMin(size.width(), size.height()) / 2 - 0.5;
    p.setPen(Qt::NoPen);
    p.setBrush(Tone::blue());
    p.drawEllipse(c, r, r);

    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.x(), c.y() - 3.4), 1.1, 1.1);
    // The dot above was drawn without a pen, so it ends at 2.3 above the centre. This stem's round
    // cap starts at 0.4 + 0.9 = 1.3 above it, which leaves a gap of 1 between them.
    p.setPen(roundPen(Qt::white, 1.8));
    p.drawLine(QPointF(c.x(), c.y() - 0.4), QPointF(c.x(), c.y() + 3.6));
}

void drawClockIcon(QPainter &p, const QSizeF &size)
{
    const QPointF c(size.width() / 2, size.height() / 2);
    const qreal r = qMin(size.width(), size.height()) / 2 - 1;
    p.setPen(roundPen(Tone::grey(), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    // The long hand points straight up and the shorter one right and slightly down, at about four
    // o'clock.
    p.drawLine(c, c + QPointF(0, -4));
    p.drawLine(c, c + QPointF(3, 1.5));
}

void drawSizeIcon(QPainter &p, const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    p.setPen(roundPen(Tone::grey(), 1.4));
    p.setBrush(Qt::NoBrush);

    // An arrow going down into a tray: the bytes that arrive.
    const qreal mid = w / 2;
    // At 15x14 the arrow's tip is at y = 8.5 and the tray's floor at y = 13, so the two strokes
    // stay apart.
    p.drawLine(QPointF(mid, 1), QPointF(mid, h - 5.5));
    p.drawPolyline(QPolygonF({QPointF(mid - 3.5, h - 9), QPointF(mid, h - 5.5), QPointF(mid + 3.5, h - 9)}));
    p.drawPolyline(QPolygonF({QPointF(1, h - 5), QPointF(1, h - 1), QPointF(w - 1, h - 1), QPointF(w - 1, h - 5)}));
}

void drawFileIcon(QPainter &p, const QSizeF &size)
{
    const qreal left = 2.5;
    const qreal right = size.width() - 2.5;
    const qreal top = 1;
    const qreal bottom = size.height() - 1;
    const qreal fold = 4;

    QPainterPath page;
    page.moveTo(left, top);
    // The outline cuts the top right corner diagonally. The polyline drawn after it adds the two
    // inner edges, which turns the cut into a folded corner.
    page.lineTo(right - fold, top);
    page.lineTo(right, top + fold);
    page.lineTo(right, bottom);
    page.lineTo(left, bottom);
    page.closeSubpath();
    p.setPen(roundPen(Tone::grey(), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(right - fold, top), QPointF(right - fold, top + fold), QPointF(right, top + fold)}));

    // Two short text lines tell a file from a blank box.
    p.setPen(roundPen(Tone::grey(), 1.2));
    // At 15x15 the lines run from x = 5 to x = 10 at y = 8.5 and y = 11, below the fold that ends
    // at y = 5.
    p.drawLine(QPointF(left + 2.5, bottom - 5.5), QPointF(right - 2.5, bottom - 5.5));
    p.drawLine(QPointF(left + 2.5, bottom - 3), QPointF(right - 2.5, bottom - 3));
}
