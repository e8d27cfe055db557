/*
 * Paints a close cross, option frames and radio marks with the painter and size handed in. The
 * selected and unselected variants share a helper and differ in its colour; the checked radio then
 * adds a dot over the ring.
 */
#include "drawings.h"
#include "palette.h"
#include <QPainter>

namespace {
void paintFrame(QPainter &p, const QSizeF &size, const QColor &colour)
{
    // Inset by half the stroke so the outline lies wholly inside the image.
    const qreal stroke = 1;
    const QRectF box(stroke / 2, stroke / 2, size.width() - stroke, size.height() - stroke);
    p.setPen(QPen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 4, 4);
}

void paintRadioRing(QPainter &p, const QSizeF &size, const QColor &colour)
{
    const QPointF c(size.width() / 2, size.height() / 2);
    // The margin of 1 exceeds half the 1.4 pen, so the ring is not clipped: at 16x16 the radius is
    // 7 and the stroke ends at 7.7 of 8.
    const qreal r = qMin(size.width(), size.height()) / 2 - 1;
    p.setPen(QPen(colour, 1.4));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
}
} // namespace

void drawDialogClose(QPainter &p, const QSizeF &size)
{
    // Round caps reach 7% of the width past the end points, so a 10% inset keeps them inside a
    // square image.
    const qreal inset = size.width() * 0.1;
    p.setPen(roundPen(Tone::grey(), size.width() * 0.14));
    p.drawLine(QPointF(inset, inset), QPointF(size.width() - inset, size.height() - inset));
    p.drawLine(QPointF(size.width() - inset, inset), QPointF(inset, size.height() - inset));
}

void drawFrameSelected(QPainter &p, const QSizeF &size)
{
    paintFrame(p, size, Tone::blue());
}

void drawFrameUnselected(QPainter &p, const QSizeF &size)
{
    paintFrame(p, size, Tone::greyLight());
}

void drawRadioChecked(QPainter &p, const QSizeF &size)
{
    paintRadioRing(p, size, Tone::blue());
    const QPointF c(size.width() / 2, size.height() / 2);
    // At 16x16 the dot's radius is 4, which leaves white up to the ring's inner edge at 6.3.
    const qreal dot = qMin(size.width(), size.height()) / 2 - 4;
    p.setPen(Qt::NoPen);
    p.setBrush(Tone::blue());
    p.drawEllipse(c, dot, dot);
}

void drawRadioUnchecked(QPainter &p, const QSizeF &size)
{
    paintRadioRing(p, size, Tone::greyLight());
}
