// The yardstick of bench_startup: a bare frameless 1200 x 800 Qt window,
// centred on the primary screen the way the main window is, and nothing else.
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    window.setFixedSize(1200, 800);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move((screen->geometry().width() - 1200) / 2, (screen->geometry().height() - 800) / 2);
    window.show();
    return app.exec();
}
