#pragma once
#include <QObject>

class QLabel;

// Lets a label's movie run only while the label is on screen: a list of a
// thousand waiting rows must not decode a thousand spinners nobody sees.
class MovieWhileShown : public QObject {
    Q_OBJECT
public:
    explicit MovieWhileShown(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
};
