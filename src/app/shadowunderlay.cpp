/*
 * Keeps a shadow widget beneath its target, larger by the shadow's margin on every side: the event
 * filter watches the target, follow() copies its geometry and visibility, and painting draws the
 * cached image.
 */
#include "app/shadowunderlay.h"
#include <QEvent>
#include <QPainter>

ShadowUnderlay::ShadowUnderlay(QWidget *target, qreal cornerRadius)
    : QWidget(target->parentWidget()), m_target(target), m_shadow(cornerRadius, nullptr)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    follow();
    // Beneath the target, whatever order the two were created in.
    stackUnder(target);
    target->installEventFilter(this);
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
}

bool ShadowUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::follow()
{
    const int m = m_shadow.margin();
    setGeometry(m_target->geometry().adjusted(-m, -m, m, m));
    // isHidden() is false for a target merely waiting for its parent to show, so the shadow then
    // appears along with it.
    setVisible(!m_target->isHidden());
}

void ShadowUnderlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_shadow.shadowFor(m_target->size()));
}
