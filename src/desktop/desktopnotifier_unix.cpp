#include "desktop/desktopnotifier.h"
#include "buildsettings.h"
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QThreadPool>
#include <QtConcurrent>

// The freedesktop notification service, on the session bus.

namespace {
// The "image-data" hint: raw RGBA pixels, so the program's icon shows
// whether or not it is installed into an icon theme.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray pixels;
};

QDBusArgument &operator<<(QDBusArgument &argument, const NotificationImage &image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, NotificationImage &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample
        >> image.channels >> image.pixels;
    argument.endStructure();
    return argument;
}
} // namespace
Q_DECLARE_METATYPE(NotificationImage)

namespace {
constexpr int kAskServiceMs = 3000;

NotificationImage programImage()
{
    const QImage icon = QIcon(QStringLiteral(":/images/app-icon.png"))
                            .pixmap(64, 64)
                            .toImage()
                            .convertToFormat(QImage::Format_RGBA8888);
    NotificationImage image;
    image.width = icon.width();
    image.height = icon.height();
    image.rowStride = int(icon.bytesPerLine());
    image.pixels = QByteArray(reinterpret_cast<const char *>(icon.constBits()), int(icon.sizeInBytes()));
    return image;
}

// One at a time, so that notifications arrive in the order they were sent.
QThreadPool *senderPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

QDBusMessage serviceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), method);
}
} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent)
{
    qDBusRegisterMetaType<NotificationImage>();
}

QFuture<bool> DesktopNotifier::notify(const QString &summary, const QString &body, const QString &category)
{
    const QString name = QString::fromLatin1(BuildSettings::applicationName);
    const QString id = QString::fromLatin1(BuildSettings::applicationId);
    QVariantMap hints;
    // The installed menu entry and theme icon, where there are; the pixels
    // for where the program runs uninstalled.
    hints.insert(QStringLiteral("desktop-entry"), id);
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(programImage()));
    if (!category.isEmpty())
        hints.insert(QStringLiteral("category"), category);
    // Reaching the bus and asking the service may take a moment the GUI
    // thread must not wait for; the answer to the notification is not wanted.
    return QtConcurrent::run(senderPool(), [name, id, summary, body, hints] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QDBusMessage capabilities =
            bus.call(serviceCall(QStringLiteral("GetCapabilities")), QDBus::Block, kAskServiceMs);
        if (capabilities.type() != QDBusMessage::ReplyMessage)
            return false; // no service answers
        // A service that reads markup would take a title's "<" or "&" for it.
        const bool markup =
            capabilities.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
        QDBusMessage call = serviceCall(QStringLiteral("Notify"));
        call << name << uint(0) << id << summary << (markup ? body.toHtmlEscaped() : body) << QStringList()
             << hints << int(-1);
        return bus.send(call);
    });
}
