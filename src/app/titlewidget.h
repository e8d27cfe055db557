#pragma once
#include <QWidget>
class QLabel;
class QPushButton;

// The window's own title bar: logo, help menu, minimise and close.
class TitleWidget : public QWidget {
    Q_OBJECT
public:
    explicit TitleWidget(QWidget *window);

    QWidget *bar = nullptr;
    QLabel *label = nullptr;
    QPushButton *label_3 = nullptr;
    QPushButton *label_4 = nullptr;
    QPushButton *label_5 = nullptr;
    QPushButton *label_line = nullptr;

public slots:
    void menu();

private:
    QWidget *m_window;
};
