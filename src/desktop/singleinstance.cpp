#include "desktop/singleinstance.h"
#include "buildsettings.h"
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace {
// Both ends agree on the stream format, whichever Qt each was built with.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_5_6;
constexpr quint32 kMagic = 0x51564431; // "QVD1"
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 3000;
// A message holds a handful of addresses; anything far larger is not ours.
constexpr qint64 kLargestMessage = 4 * 1024 * 1024;
constexpr quint32 kMostAddresses = 100000;
constexpr char kReceived = '1';
} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_socketPath(socketPath)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
}

QString SingleInstance::defaultSocketPath()
{
#ifdef Q_OS_WIN
    // A pipe name; pipes are seen machine-wide, so the user's name keeps sessions apart.
    return QString::fromLatin1(BuildSettings::applicationId) + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
    // XDG_RUNTIME_DIR where set: private to the user and gone at log-out.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return socketPathIn(folder);
#endif
}

QString SingleInstance::socketPathIn(const QString &folder)
{
    return folder + QLatin1Char('/') + QString::fromLatin1(BuildSettings::applicationId) + QStringLiteral(".socket");
}

QString SingleInstance::socketPath() const { return m_socketPath; }

bool SingleInstance::isServing() const { return m_server.isListening(); }

bool SingleInstance::handOverOrServe(const QStringList &addresses)
{
#ifndef Q_OS_WIN
    // Two starts at the same moment must not both decide the socket is stale.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);
#endif
    if (handOver(addresses))
        return true;
    serve();
    return false;
}

bool SingleInstance::handOver(const QStringList &addresses)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kMagic << quint32(addresses.size());
    for (const QString &address : addresses)
        out << address;
    socket.write(message);
    socket.waitForBytesWritten(kReplyMs);
    // The running program answers once it has the whole message. One that
    // has stopped answering still holds the socket: this start ends anyway
    // rather than open a second window beside it.
    socket.waitForReadyRead(kReplyMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::serve()
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_socketPath))
        return true;
    // Nobody answered on it, so the socket is a crashed run's leftover.
    QLocalServer::removeServer(m_socketPath);
    return m_server.listen(m_socketPath);
}

void SingleInstance::receive()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A connection that never completes its message is dropped.
        QTimer::singleShot(kReplyMs * 2, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kLargestMessage) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.setVersion(kStreamVersion);
            in.startTransaction();
            quint32 magic = 0;
            quint32 count = 0;
            in >> magic >> count;
            // The count is read before anything is set aside for it.
            if (in.status() == QDataStream::Ok && (magic != kMagic || count > kMostAddresses)) {
                socket->abort();
                return;
            }
            QStringList addresses;
            for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
                QString address;
                in >> address;
                addresses.append(address);
            }
            if (!in.commitTransaction())
                return; // the rest is still on its way
            socket->write(&kReceived, 1);
            socket->flush();
            emit addressesArrived(addresses);
        });
    }
}
