#include "app/titlewidget.h"

TitleWidget::TitleWidget(QWidget *window) : QWidget(window), m_window(window) {}
void TitleWidget::menu() {}
