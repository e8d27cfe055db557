#include "jobs/moviewhileshown.h"
#include <QEvent>
#include <QLabel>
#include <QMovie>

MovieWhileShown::MovieWhileShown(QLabel *label) : QObject(label), m_label(label)
{
    label->installEventFilter(this);
}

bool MovieWhileShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && m_label->movie()) {
        if (event->type() == QEvent::Show && m_label->movie()->state() == QMovie::Paused)
            m_label->movie()->setPaused(false);
        else if (event->type() == QEvent::Hide && m_label->movie()->state() == QMovie::Running)
            m_label->movie()->setPaused(true);
    }
    return QObject::eventFilter(watched, event);
}
