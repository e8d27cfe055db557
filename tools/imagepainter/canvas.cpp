/*
 * Runs a drawing callback on an enlarged image, then scales the result down to the display size
 * times the scale. The painter is scaled beforehand, so callbacks work in display pixels whatever
 * the output resolution.
 */
#include "canvas.h"
#include <QPainter>

Canvas::Canvas(const QSize &displaySize, int scale) : m_displaySize(displaySize), m_scale(scale) {}

void Canvas::setBackground(const QColor &colour)
{
    m_background = colour;
}

QImage Canvas::render(const Drawing &drawing) const
{
    // For a 16x16 display size at scale 2, painting happens at 128x128 and the result is 32x32.
    const int factor = m_scale * Supersample;
    QImage fine(m_displaySize * factor, QImage::Format_ARGB32_Premultiplied);
    fine.fill(m_background);
    {
        // The block ends the painter before the image it paints on is read.
        QPainter painter(&fine);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(factor, factor);
        drawing(painter, QSizeF(m_displaySize));
    }
    // Box-averaging the fine grid gives true coverage-based antialiasing.
    return fine.scaled(m_displaySize * m_scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}
