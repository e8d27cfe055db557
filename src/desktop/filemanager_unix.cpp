#include "desktop/filemanager.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

// The freedesktop file manager interface, on the session bus.

namespace {
// A file manager the bus starts for the request may take a while to answer.
constexpr int kAskServiceMs = 10000;
} // namespace

bool FileManager::askToSelect(const QString &file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // No startup id: the click was ours, not a launcher's.
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAskServiceMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
