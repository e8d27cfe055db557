#pragma once
#include <QWidget>
#include <functional>
class QLabel;
class QPushButton;
class QUrl;

// The window's own title bar: logo, help menu, minimise and close.
// The visible bar is a sibling lying above this widget; this widget holds its
// controls, parents the help menu and carries the menu's style rules.
class TitleWidget : public QWidget {
    Q_OBJECT
public:
    explicit TitleWidget(QWidget *window);

    // Opens a help page; the desktop's browser unless replaced (tests capture it).
    using PageOpener = std::function<void(const QUrl &)>;
    static void setPageOpener(PageOpener opener);
    static void openPage(const QUrl &address);

    QWidget *bar = nullptr;
    QLabel *label = nullptr;
    QPushButton *label_3 = nullptr;
    QPushButton *label_4 = nullptr;
    QPushButton *label_5 = nullptr;
    QPushButton *label_line = nullptr;

public slots:
    void menu();
    // Opens the "Sign in…" dialog.
    void openSignIn();
    // Opens the "Preferences…" dialog.
    void openPreferences();

private:
    void buildBar();
    QPushButton *barButton(const char *name, const QRect &geometry, const char *image);

    QWidget *m_window;
};
