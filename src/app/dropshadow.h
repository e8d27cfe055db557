#pragma once
#include <QGraphicsDropShadowEffect>
class QWidget;

// The interface's standard shadow: offset 0,0, blur 50, RGB 200,200,200.
QGraphicsDropShadowEffect *standardShadow(QWidget *owner);
