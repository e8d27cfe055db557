#include "drawings.h"
#include "palette.h"
#include <QPainter>
#include <QtMath>

void drawSpinnerFrame(QPainter &p, const QSizeF &size, int frame, int frameCount)
{
    // Twelve dots on a ring; the bright head moves one dot per frame and the
    // tail fades behind it, so the loop has no visible seam.
    const int dots = 12;
    const QPointF c(size.width() / 2, size.height() / 2);
    const qreal ring = qMin(size.width(), size.height()) / 2 - 7;
    const qreal head = qreal(frame) * dots / frameCount;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < dots; ++i) {
        const qreal behind = std::fmod(head - i + dots, qreal(dots));
        const qreal strength = 1.0 - behind / dots;
        QColor colour = Tone::blue();
        // Blend toward a pale blue instead of alpha: the GIF has no soft alpha.
        const QColor pale(0xcf, 0xe8, 0xf8);
        colour.setRgbF(pale.redF() + (colour.redF() - pale.redF()) * strength,
                       pale.greenF() + (colour.greenF() - pale.greenF()) * strength,
                       pale.blueF() + (colour.blueF() - pale.blueF()) * strength);
        const qreal angle = qDegreesToRadians(90.0 - 360.0 * i / dots);
        const QPointF at = c + QPointF(ring * qCos(angle), -ring * qSin(angle));
        const qreal radius = 2.2 + 1.6 * strength;
        p.setBrush(colour);
        p.drawEllipse(at, radius, radius);
    }
}
