#pragma once
#include <QColor>
#include <QPen>

// The interface's recurring colours, so every drawing speaks the same tones.
namespace Tone {
QColor blue();          // selected option, buttons
QColor blueDeep();      // pressed or hovered button
QColor navy();          // titles
QColor grey();          // secondary text and small icons
QColor greyLight();     // unselected options
QColor track();         // scroll and progress tracks
QColor titleBar();      // the dark title bar
QColor onDark();        // marks drawn on the title bar
QColor mist();          // quiet placeholder fill
}

// A round-capped, round-joined pen of the given width in display pixels.
QPen roundPen(const QColor &colour, qreal width);
