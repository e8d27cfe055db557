#include "app/shadowunderlay.h"
#include <QPainter>

ShadowUnderlay::ShadowUnderlay(QWidget *target, qreal cornerRadius)
    : QWidget(target->parentWidget()), m_target(target), m_shadow(cornerRadius, nullptr)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int m = m_shadow.margin();
    setGeometry(target->geometry().adjusted(-m, -m, m, m));
    // Beneath the target, whatever order the two were created in.
    stackUnder(target);
}

void ShadowUnderlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_shadow.shadowFor(m_target->size()));
}
