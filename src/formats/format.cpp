/*
 * Gives a dialog its fixed 520 by 558 frame, with a panel that fills it, and centres it on the
 * primary screen.
 */
#include "formats/format.h"
#include "app/untitled.h"
#include <QDialog>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>

void Format_Form::setupUi(QDialog *form)
{
    form->setObjectName(QStringLiteral("Form"));
    form->resize(520, 558);

    panel = new QWidget(form);
    panel->setGeometry(0, 0, 520, 558);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("background-color: #F2F2F7;border-radius:8px;"));

    // Lets the area outside the panel's rounded corners show through.
    form->setAttribute(Qt::WA_TranslucentBackground, true);
    form->setWindowFlags(form->windowFlags() | Qt::FramelessWindowHint);
    // Comes after resize, since the position depends on the form's size.
    center(form);
}

void Format_Form::center(QWidget *form)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    form->move(Ui_Form::centredPosition(screen->geometry().size(), form->size()));
}
