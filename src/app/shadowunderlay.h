#pragma once
#include "app/dropshadow.h"
#include <QWidget>

// Paints the standard shadow of a sibling widget from beneath it. Used for a
// widget whose contents change often and that lies inside no other shadowed
// widget: the sibling then paints exactly as without any effect.
class ShadowUnderlay : public QWidget {
    Q_OBJECT
public:
    ShadowUnderlay(QWidget *target, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_target;
    CachedDropShadow m_shadow;
};
