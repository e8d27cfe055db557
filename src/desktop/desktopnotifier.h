#pragma once
#include <QFuture>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

// Tells the user about an event while the program is behind other windows:
// the freedesktop notification service on Linux, the tray icon's message on
// Windows. Sending never waits; where nothing answers, nothing happens.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // `summary` and `body` are plain text; the body is escaped for services
    // that read markup. `category` is a freedesktop event category. The
    // result tells, once known, whether a service took the notification.
    QFuture<bool> notify(const QString &summary, const QString &body, const QString &category = QString());

signals:
    // The user clicked the message (Windows).
    void activated();

private:
    QSystemTrayIcon *m_tray = nullptr; // Windows: made at the first message
};
