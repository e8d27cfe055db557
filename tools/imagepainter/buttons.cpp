/*
 * Paints button faces with QPainter, from the origin to the given size. The wide buttons are
 * rounded rectangles with a gradient; the round ones first paint a blue disc and then a white
 * symbol on its centre. Symbol offsets are fixed and do not scale with the size. The painter's pen
 * and brush are left changed on return.
 */
#include "drawings.h"
#include "palette.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
// A soft top-to-bottom sheen keeps the flat blue from looking like a hole.
void paintWideButton(QPainter &p, const QSizeF &size, const QColor &base)
{
    QLinearGradient fill(0, 0, 0, size.height());
    // 100 means unchanged for both calls, so this is 8 percent brighter at the top and slightly
    // darker at the bottom.
    fill.setColorAt(0, base.lighter(108));
    fill.setColorAt(1, base.darker(104));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
}

QPointF centreOf(const QSizeF &size)
{
    return QPointF(size.width() / 2, size.height() / 2);
}

void paintDisc(QPainter &p, const QSizeF &size)
{
    // The shorter side decides, less a margin of 1: a 40 x 40 button gets a radius of 19.
    const qreal radius = qMin(size.width(), size.height()) / 2 - 1;
    p.setPen(Qt::NoPen);
    p.setBrush(Tone::blue());
    p.drawEllipse(centreOf(size), radius, radius);
}
} // namespace

void drawWideButton(QPainter &p, const QSizeF &size)
{
    paintWideButton(p, size, Tone::blue());
}

void drawWideButtonPressed(QPainter &p, const QSizeF &size)
{
    paintWideButton(p, size, Tone::blueDeep());
}

void drawPauseButton(QPainter &p, const QSizeF &size)
{
    paintDisc(p, size);
    const QPointF c = centreOf(size);
    // paintDisc leaves the painter without a pen, so the bars are filled with no outline. They
    // mirror each other, with a gap of 4 between them.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(c.x() - 6.5, c.y() - 7.5, 4.5, 15), 1.2, 1.2);
    p.drawRoundedRect(QRectF(c.x() + 2, c.y() - 7.5, 4.5, 15), 1.2, 1.2);
}

void drawResumeButton(QPainter &p, const QSizeF &size)
{
    paintDisc(p, size);
    // A triangle's visual centre sits left of its box centre: nudge it right.
    const QPointF c = centreOf(size) + QPointF(1.5, 0);
    QPainterPath triangle;
    triangle.moveTo(c + QPointF(-6, -8));
    triangle.lineTo(c + QPointF(8, 0));
    triangle.lineTo(c + QPointF(-6, 8));
    triangle.closeSubpath();
    // The pen must be set again after paintDisc; its width of 2 enlarges the triangle by 1 on
    // every side.
    p.setPen(roundPen(Qt::white, 2));
    p.setBrush(Qt::white);
    p.drawPath(triangle);
}

void drawOpenFolderButton(QPainter &p, const QSizeF &size)
{
    paintDisc(p, size);
    const QPointF c = centreOf(size);
    QPainterPath folder;
    folder.moveTo(c + QPointF(-10, -7));
    folder.lineTo(c + QPointF(-3.5, -7));
    folder.lineTo(c + QPointF(-1.5, -4.5));
    folder.lineTo(c + QPointF(10, -4.5));
    folder.lineTo(c + QPointF(10, 8));
    folder.lineTo(c + QPointF(-10, 8));
    folder.closeSubpath();
    p.setPen(roundPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(folder);
    p.drawLine(c + QPointF(-10, -1), c + QPointF(10, -1));
}

void drawRetryButton(QPainter &p, const QSizeF &size)
{
    paintDisc(p, size);
    const QPointF c = centreOf(size);
    const qreal r = 8.5;
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt angles run counter-clockwise from three o'clock, in 1/16 degree.
    const int startDeg = 65;
    // The arc ends at 65 + 280 = 345 degrees, leaving an 80-degree gap on the right for the arrow
    // head.
    const int spanDeg = 280;
    p.setPen(roundPen(Qt::white, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawArc(ring, startDeg * 16, spanDeg * 16);

    // Arrow head at the arc's open start, pointing along the clockwise turn.
    const qreal a = qDegreesToRadians(qreal(startDeg));
    // The sine is subtracted because y grows downwards; at 65 degrees the point lies about 3.6
    // right of and 7.7 above the centre.
    const QPointF tip(c.x() + r * qCos(a), c.y() - r * qSin(a));
    const QPointF along(qSin(a), qCos(a));     // clockwise tangent, y down
    const QPointF outward(qCos(a), -qSin(a));
    QPainterPath head;
    // The head reaches 5.5 ahead of the arc's end and 1.5 behind it, so it covers the line's end.
    head.moveTo(tip + along * 5.5);
    head.lineTo(tip - along * 1.5 + outward * 5);
    head.lineTo(tip - along * 1.5 - outward * 5);
    head.closeSubpath();
    p.setPen(roundPen(Qt::white, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(head);
}
