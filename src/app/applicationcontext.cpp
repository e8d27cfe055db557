#include "app/applicationcontext.h"
#include "buildsettings.h"
#include "desktop/launchtoken.h"
#include <QApplication>
#include <QIcon>

ApplicationContext::ApplicationContext(int &argc, char **argv, const QString &name, const QString &version)
{
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);
    QApplication::setApplicationDisplayName(name);
    // Lets the desktop match the window to the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(BuildSettings::applicationId));
    // Every widget paints in software. Left to decide per window, Qt would
    // load the system's OpenGL driver for the main window at its first show,
    // which on X11 costs more start-up time than all of our own set-up.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    LaunchToken::remember();
    m_app = std::make_unique<QApplication>(argc, argv);
    Q_INIT_RESOURCE(images);
    // The task bar shows the product name and the logo's mark (the wide
    // header logo would be squashed into a square); the window sets no title.
    m_app->setWindowIcon(QIcon(QStringLiteral(":/images/app-icon.png")));
}

ApplicationContext::~ApplicationContext() = default;

QApplication *ApplicationContext::app() const { return m_app.get(); }

int ApplicationContext::exec() { return m_app->exec(); }
