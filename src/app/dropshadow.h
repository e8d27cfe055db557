#pragma once
#include <QGraphicsDropShadowEffect>
#include <QImage>

// The interface's standard shadow (offset 0,0, blur 50, RGB 200,200,200)
// under a rounded rectangle. Qt's own effect blurs the widget again on every
// paint, which for a job list whose rows update many times a second keeps the
// GUI thread busy for most of a second; this one blurs the shape once per
// size and then only draws the result beneath the widget.
class CachedDropShadow : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    CachedDropShadow(qreal cornerRadius, QObject *parent);
    // The shadow image for a widget of `size`, with `margin()` pixels on every side.
    QImage shadowFor(const QSize &size);
    int margin() const;

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_cornerRadius;
    QImage m_cache;
    QSize m_cachedFor;
};

CachedDropShadow *standardShadow(QWidget *owner, qreal cornerRadius = 8);
