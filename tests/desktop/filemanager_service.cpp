// A stand-in for the desktop's file manager on a private session bus. It
// prints "ready" once it owns the service name, then one line for every
// ShowItems call: the URIs, tab-separated. Ends by itself after --lifetime
// seconds.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QTimer>
#include <cstdio>

class FileManagerService : public QObject {
    Q_OBJECT
public slots:
    void ShowItems(const QStringList &uris, const QString &)
    {
        std::printf("%s\n", uris.join(QLatin1Char('\t')).toUtf8().constData());
        std::fflush(stdout);
    }
    void ShowFolders(const QStringList &, const QString &) {}
    void ShowItemProperties(const QStringList &, const QString &) {}
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int lifetime = 60;
    if (const int at = args.indexOf(QStringLiteral("--lifetime")); at > 0 && at + 1 < args.size())
        lifetime = args.at(at + 1).toInt();
    QTimer::singleShot(lifetime * 1000, &app, &QCoreApplication::quit);

    FileManagerService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
                            &service, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        std::fprintf(stderr, "cannot serve org.freedesktop.FileManager1: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "filemanager_service.moc"
