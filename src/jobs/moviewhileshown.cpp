/*
 * An event filter on the label turns its show and hide events into creating, resuming and pausing
 * one QMovie, which the label holds between calls.
 */
#include "jobs/moviewhileshown.h"
#include <QEvent>
#include <QLabel>
#include <QMovie>

MovieWhileShown::MovieWhileShown(QLabel *label, const QString &path) : QObject(label), m_label(label), m_path(path)
{
    label->installEventFilter(this);
}

void MovieWhileShown::start()
{
    if (!m_label->movie()) {
        // setMovie() takes no ownership; as the movie's parent, the label deletes it.
        auto *movie = new QMovie(m_path, QByteArray(), m_label);
        m_label->setMovie(movie);
    }
    m_label->movie()->start();
}

bool MovieWhileShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_label)
        return QObject::eventFilter(watched, event);
    QMovie *movie = m_label->movie();
    if (event->type() == QEvent::Show) {
        if (!movie)
            start();
        else if (movie->state() == QMovie::Paused)
            movie->setPaused(false);
    } else if (event->type() == QEvent::Hide && movie && movie->state() == QMovie::Running) {
        // Paused, not stopped, so the next show resumes from the same frame.
        movie->setPaused(true);
    }
    return QObject::eventFilter(watched, event);
}
