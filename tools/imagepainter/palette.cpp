/*
 * Defines the shared colours as functions that build a new QColor on each call, and a helper for
 * rounded pens.
 */
#include "palette.h"

namespace Tone {
QColor blue() { return QColor(0x00, 0x8c, 0xdd); }
QColor blueDeep() { return QColor(0x00, 0x76, 0xbd); }
QColor navy() { return QColor(0x2d, 0x52, 0x83); }
QColor grey() { return QColor(0x79, 0x7c, 0x8a); }
QColor greyLight() { return QColor(0x98, 0x98, 0x98); }
QColor track() { return QColor(0xed, 0xed, 0xed); }
QColor titleBar() { return QColor(0x1d, 0x26, 0x45); }
QColor onDark() { return QColor(0xe6, 0xea, 0xf3); }
QColor mist() { return QColor(0xf1, 0xf2, 0xf6); }
}

// Round caps extend half the width past a line's end points, so callers have to leave that much
// room at the image edge.
QPen roundPen(const QColor &colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}
