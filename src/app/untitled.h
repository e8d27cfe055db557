#pragma once
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class QPoint;
class QSize;

// Layout of the main window: backdrop, content panel, paste button, job list
// and total count. Built into the window itself.
class Ui_Form {
public:
    virtual ~Ui_Form() = default;
    void setupUi(QWidget *Form);
    void center(QWidget *Form);
    // Top-left that centres `window` on a screen of size `screen`.
    static QPoint centredPosition(const QSize &screen, const QSize &window);
    void retranslateUi(QWidget *Form);

    QWidget *backdrop = nullptr;
    QWidget *contentPanel = nullptr;
    QPushButton *pushButton = nullptr;
    QListWidget *listWidget = nullptr;
    QLabel *label = nullptr;
    QLabel *label_total = nullptr;
};
