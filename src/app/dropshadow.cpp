#include "app/dropshadow.h"
#include <QGraphicsDropShadowEffect>
#include <QWidget>

QGraphicsDropShadowEffect *standardShadow(QWidget *owner)
{
    auto *shadow = new QGraphicsDropShadowEffect(owner);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(50);
    shadow->setColor(QColor(200, 200, 200));
    return shadow;
}
