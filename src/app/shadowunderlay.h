#pragma once
#include "app/dropshadow.h"
#include <QWidget>

// Paints the standard shadow of a sibling widget from beneath it, following
// the sibling as it moves, resizes, hides and shows. Used for a widget whose
// contents change often: the sibling then paints exactly as without any
// effect. (A shadow effect on such a widget is painted again over itself
// where the updates of two neighbours meet in one repaint, which leaves dark
// bands between the rows of a list.)
class ShadowUnderlay : public QWidget {
    Q_OBJECT
public:
    // `target` must have its parent already.
    ShadowUnderlay(QWidget *target, qreal cornerRadius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QWidget *m_target;
    CachedDropShadow m_shadow;
};
