#include "desktop/desktopnotifier.h"
#include "buildsettings.h"
#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>

// The tray icon's message: Windows shows it as a notification.

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent) {}

QFuture<bool> DesktopNotifier::notify(const QString &summary, const QString &body, const QString &)
{
    const QString name = QString::fromLatin1(BuildSettings::applicationName);
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QGuiApplication::windowIcon(), this);
        m_tray->setToolTip(name);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DesktopNotifier::activated);
        connect(m_tray, &QSystemTrayIcon::activated, this, &DesktopNotifier::activated);
    }
    // The message needs the icon in the tray; it stays there to bring the window back.
    m_tray->show();
    m_tray->showMessage(summary, body, QGuiApplication::windowIcon());
    QFutureInterface<bool> shown;
    shown.reportStarted();
    shown.reportResult(true);
    shown.reportFinished();
    return shown.future();
}
