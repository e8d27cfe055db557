#pragma once
#include <QImage>
#include <QSize>
#include <functional>

class QPainter;

// Renders a drawing given in display pixels into an image of the display
// size times `scale`. Drawing happens at a much finer grid and is averaged
// down, so thin strokes at 11 px stay clean instead of turning to mush.
class Canvas
{
public:
    using Drawing = std::function<void(QPainter &, const QSizeF &)>;

    Canvas(const QSize &displaySize, int scale);

    void setBackground(const QColor &colour);
    QImage render(const Drawing &drawing) const;

private:
    static constexpr int Supersample = 4;
    QSize m_displaySize;
    int m_scale;
    QColor m_background = Qt::transparent;
};
