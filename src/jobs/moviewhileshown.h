#pragma once
#include <QObject>
#include <QString>

class QLabel;

// Gives a label its animated image and lets it run only while the label is
// on screen. A label that starts hidden gets its movie when it is first
// shown: a list of a thousand waiting rows must neither decode nor hold a
// thousand spinners nobody sees (a movie holds its decoder and its frames,
// more than the rest of a row's spinner).
class MovieWhileShown : public QObject {
    Q_OBJECT
public:
    MovieWhileShown(QLabel *label, const QString &path);
    // The movie now, running, whether or not the label is on screen yet.
    void start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
    QString m_path;
};
