// A stand-in for the desktop's notification service on a private session
// bus. It prints "ready" once it owns the service name, then one JSON line
// for every notification it gets. Ends by itself after --lifetime seconds.
//   --silent     takes calls but never answers them
//   --no-markup  does not offer body markup
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

// Plays the notification server in the tests: QtDBus turns each incoming call into a slot call,
// and the slots answer with fixed data or print what they were given. main sets the two switches
// before it registers the object, so the first call already sees them. A client usually asks for
// the capabilities first and then sends Notify, whose arguments become a single JSON line on
// stdout for the parent process to read. Apart from the switches, the last id handed out is the
// one thing kept between calls.
class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    bool silent = false;
    bool markup = true;

public slots:
    QStringList GetCapabilities()
    {
        if (silent) {
            // QtDBus now sends no reply of its own, so the empty list below is dropped and the
            // caller waits until its own time limit.
            setDelayedReply(true);
            return {};
        }
        QStringList capabilities{QStringLiteral("body")};
        if (markup)
            capabilities << QStringLiteral("body-markup");
        return capabilities;
    }

    // The return value is the first value of the reply and the reference parameters follow in the
    // order declared, so their order is part of the D-Bus signature.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        // JSON values have no unsigned integer type, hence the cast of the id.
        QJsonObject record{{"app_name", appName},   {"replaces_id", int(replacesId)}, {"app_icon", appIcon},
                           {"summary", summary},    {"body", body},
                           {"actions", QJsonValue::fromVariant(actions)}, {"expire_timeout", expireTimeout}};
        QJsonObject hintRecord;
        for (auto it = hints.begin(); it != hints.end(); ++it) {
            if (it.key() == QLatin1String("image-data")) {
                // A D-Bus structure stays packed in a QDBusArgument, and its fields must be taken
                // out in exactly the order they were sent. The pixels are reduced to their byte
                // count, which keeps the line short: 64 rows with a stride of 256 are recorded as
                // 16384.
                const QDBusArgument image = it.value().value<QDBusArgument>();
                int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
                bool alpha = false;
                QByteArray pixels;
                image.beginStructure();
                image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
                image.endStructure();
                hintRecord.insert(it.key(), QJsonObject{{"width", width},
                                                        {"height", height},
                                                        {"rowstride", stride},
                                                        {"has_alpha", alpha},
                                                        {"bits_per_sample", bits},
                                                        {"channels", channels},
                                                        {"bytes", pixels.size()}});
            } else {
                hintRecord.insert(it.key(), QJsonValue::fromVariant(it.value()));
            }
        }
        record.insert(QStringLiteral("hints"), hintRecord);
        // Compact output has no line breaks, and those inside strings are escaped, so one record
        // is exactly one line.
        std::printf("%s\n", QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
        // Output to a pipe is held in a buffer; without the flush the reader would wait for
        // records already printed.
        std::fflush(stdout);
        // Counts up before returning, so the first notification gets id 1, not 0.
        return ++m_lastId;
    }

    void CloseNotification(uint) {}

private:
    uint m_lastId = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    NotificationService service;
    service.silent = args.contains(QStringLiteral("--silent"));
    service.markup = !args.contains(QStringLiteral("--no-markup"));
    int lifetime = 60;
    // Without a value after the option the 60 seconds stay. A value that is no number becomes 0
    // and ends the program as soon as the event loop runs.
    if (const int at = args.indexOf(QStringLiteral("--lifetime")); at > 0 && at + 1 < args.size())
        lifetime = args.at(at + 1).toInt();
    QTimer::singleShot(lifetime * 1000, &app, &QCoreApplication::quit);

    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes first: whoever sees the service name appear can call it at once. If that
    // fails, the name is not requested.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
                            &service, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot serve org.freedesktop.Notifications: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "notification_service.moc"
