#pragma once
#include <QGraphicsDropShadowEffect>
#include <QImage>

// The interface's standard shadow (offset 0,0, blur 50, RGB 200,200,200)
// under a rounded rectangle. Qt's own effect blurs the widget again on every
// paint, which for a job list whose rows update many times a second keeps the
// GUI thread busy for most of a second; this one blurs the shape once per
// size and then only draws the result beneath the widget. Shadows of the same
// size and look are one image, shared by every widget that casts one.
class CachedDropShadow : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    CachedDropShadow(qreal cornerRadius, QObject *parent);
    // The shadow image for a widget of `size`, with `margin()` pixels on every side.
    QImage shadowFor(const QSize &size);
    int margin() const;
    static int marginFor(qreal blurRadius);

    // The shadow of a rounded rectangle of `size`, with marginFor(blurRadius)
    // pixels on every side: render() blurs a smaller shape and stretches it,
    // renderBlurred() blurs the whole shape, as Qt's own effect would.
    static QImage render(const QSize &size, qreal cornerRadius, qreal blurRadius, const QPointF &offset,
                         const QColor &color);
    static QImage renderBlurred(const QSize &size, qreal cornerRadius, qreal blurRadius, const QPointF &offset,
                                const QColor &color);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_cornerRadius;
};

CachedDropShadow *standardShadow(QWidget *owner, qreal cornerRadius = 8);
