#include "desktop/singleinstance.h"
#include "buildsettings.h"
#include "desktop/launchtoken.h"
#include "desktop/peercredentials.h"
#include "desktop/runtimefolder.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// Both ends agree on the stream format, whichever Qt each was built with.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_5_6;
// The third version: the start acknowledges the answer.
constexpr quint32 kMagic = 0x51564433; // "QVD3"
// A connection whose exchange (message, answer, acknowledgement) is not
// complete by then is dropped.
constexpr int kIncompleteMessageMs = 6000;
// A running copy may be busy for a while (a long dialog, a heavy moment):
// a later start waits this long for it before giving up.
constexpr int kPatienceMs = 30000;
constexpr int kLockMs = 2000;
constexpr int kLongestPauseMs = 400;
constexpr int kStaleLockMs = 10000;
// A message holds a handful of addresses; anything far larger is not ours.
constexpr qint64 kLargestMessage = 4 * 1024 * 1024;
constexpr quint32 kMostAddresses = 100000;
constexpr int kLongestSocketPath = 107;
constexpr char kReceived = '1';
constexpr char kAcknowledged = 'A';
// The acknowledgement follows the answer at once; a start that cannot write
// it in this time is gone or stuck.
constexpr int kAcknowledgeMs = 2000;

bool nobodyListens(QLocalSocket::LocalSocketError error)
{
    return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError;
}

void warn(const QString &line)
{
    fprintf(stderr, "%s\n", qPrintable(line));
    fflush(stderr);
}
} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_socketPath(socketPath), m_patienceMs(kPatienceMs)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
}

QString SingleInstance::defaultSocketPath()
{
#ifdef Q_OS_WIN
    // A pipe name; pipes are seen machine-wide, so the user's name and the
    // session keep them apart.
    return QString::fromLatin1(BuildSettings::applicationId) + QLatin1Char('-') + qEnvironmentVariable("USERNAME")
           + QLatin1Char('-') + sessionTag();
#else
    const QString folder = RuntimeFolder::privateFolder();
    return folder.isEmpty() ? QString() : socketPathIn(folder);
#endif
}

QString SingleInstance::sessionTag()
{
    QString tag = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (tag.isEmpty()) {
        // ":0" and ":0.0" are the same display.
        QString display = qEnvironmentVariable("DISPLAY");
        display.remove(QRegularExpression(QStringLiteral("\\.\\d+$")));
        if (!display.isEmpty())
            tag = QStringLiteral("x11") + display;
    }
    if (tag.isEmpty())
        tag = qEnvironmentVariable("XDG_SESSION_ID");
    if (tag.isEmpty())
        tag = qEnvironmentVariable("SESSIONNAME");
    if (tag.isEmpty())
        return QStringLiteral("nodisplay");
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("-"));
    return tag.left(40);
}

QString SingleInstance::socketPathIn(const QString &folder)
{
    const QString name = QString::fromLatin1(BuildSettings::applicationId) + QLatin1Char('-') + sessionTag();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".socket");
#ifdef Q_OS_WIN
    return path;
#else
    // A socket's path holds at most 107 bytes (108 with its end); a longer
    // one cannot be served, so a long folder gets a short name, the same for
    // every start of the same session.
    if (QFile::encodeName(path).size() <= kLongestSocketPath)
        return path;
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/q-") + QString::fromLatin1(hash) + QStringLiteral(".socket");
#endif
}

QString SingleInstance::socketPath() const { return m_socketPath; }

bool SingleInstance::isServing() const { return m_server.isListening(); }

int SingleInstance::exitCode() const { return m_exitCode; }

void SingleInstance::setPatience(int ms) { m_patienceMs = ms; }

void SingleInstance::stopServing()
{
    m_stopped = true;
    if (!m_server.isListening())
        return;
    m_server.close();
    const QList<QLocalSocket *> waiting = m_server.findChildren<QLocalSocket *>();
    for (QLocalSocket *socket : waiting)
        socket->abort();
}

void SingleInstance::stopServingWhenQuitting()
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SingleInstance::stopServing);
}

bool SingleInstance::handOverOrServe(const QStringList &addresses)
{
    if (m_socketPath.isEmpty()) {
        warn(QStringLiteral("No private runtime folder for this user: this window runs on its own."));
        return false;
    }
    const QDeadlineTimer deadline(m_patienceMs);
    int pause = 20;
    for (;;) {
        const int left = int(qMax<qint64>(deadline.remainingTime(), 1));
        switch (handOver(addresses, left)) {
        case Reach::Delivered:
            m_exitCode = 0;
            return true;
        case Reach::NoServer:
            switch (takeOver()) {
            case Claim::Serving:
                return false;
            case Claim::Alone:
                warn(QStringLiteral("Cannot serve %1: this window runs on its own.").arg(m_socketPath));
                return false;
            case Claim::Retry:
                break;
            }
            break;
        case Reach::Busy:
            break;
        }
        if (deadline.hasExpired())
            break;
        // Spread out, so that many waiting starts do not knock all at once.
        QThread::msleep(pause + QRandomGenerator::global()->bounded(pause));
        pause = qMin(pause * 2, kLongestPauseMs);
    }
    m_exitCode = 1;
    warn(addresses.isEmpty()
             ? QStringLiteral("The running Quillow Video Downloader did not answer.")
             : QStringLiteral("The running Quillow Video Downloader did not answer: %1 address(es) not handed over.")
                   .arg(addresses.size()));
    return true;
}

SingleInstance::Reach SingleInstance::handOver(const QStringList &addresses, int waitMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    // One attempt: when the running copy's queue of connections is full, Qt
    // would retry without pause for as long as it is given, and many starts
    // doing so at once would take the processor from the copy they wait for.
    if (!socket.waitForConnected(0))
        return nobodyListens(socket.error()) ? Reach::NoServer : Reach::Busy;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return Reach::Busy;
    }
    const QDeadlineTimer deadline(waitMs);
    const LaunchToken token = LaunchToken::ofThisStart();
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kMagic << quint32(addresses.size());
    for (const QString &address : addresses)
        out << address;
    out << token.startupId << token.activationToken;
    socket.write(message);
    // Only the running copy's answer says the addresses arrived: a busy copy
    // takes the connection but answers once it gets to it.
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
    char answer = 0;
    bool confirmed = socket.getChar(&answer) && answer == kReceived;
    // The answer came: the running copy adds the addresses once told that
    // this start counts them as handed over.
    if (confirmed) {
        socket.write(&kAcknowledged, 1);
        confirmed = socket.waitForBytesWritten(kAcknowledgeMs) || socket.bytesToWrite() == 0;
    }
    socket.abort();
    return confirmed ? Reach::Delivered : Reach::Busy;
}

SingleInstance::Claim SingleInstance::takeOver()
{
#ifdef Q_OS_WIN
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_socketPath) ? Claim::Serving : Claim::Retry;
#else
    // Two starts at the same moment must not both decide the socket is stale.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockMs))
        return Claim::Retry;
    // Someone may have started serving since the first try.
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    const bool answered = probe.waitForConnected(0);
    const QLocalSocket::LocalSocketError error = probe.error();
    probe.abort();
    if (answered || !nobodyListens(error))
        return Claim::Retry;
    // Nobody listens on it: a crashed run's leftover.
    if (QFileInfo::exists(m_socketPath))
        QLocalServer::removeServer(m_socketPath);
    // No socket options: the folder is private already, and a plain bind
    // fails over an existing socket instead of replacing it.
    m_server.setSocketOptions(QLocalServer::NoOptions);
    if (m_server.listen(m_socketPath))
        return Claim::Serving;
    return m_server.serverError() == QAbstractSocket::AddressInUseError ? Claim::Retry : Claim::Alone;
#endif
}

void SingleInstance::receive()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection())
        take(socket);
}

void SingleInstance::take(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (m_stopped || !peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        return;
    }
    QTimer::singleShot(kIncompleteMessageMs, socket, [socket] { socket->abort(); });
    // What one connection has told so far.
    struct Exchange {
        bool answered = false;
        QStringList addresses;
        LaunchToken token;
    };
    auto exchange = std::make_shared<Exchange>();
    auto read = [this, socket, exchange] {
        if (exchange->answered) {
            char ack = 0;
            if (!socket->getChar(&ack))
                return;
            socket->abort(); // the exchange is over either way
            if (ack != kAcknowledged || m_stopped)
                return;
            // The window's work comes after every waiting start has its
            // answer: a start is not kept waiting on the rows of the ones before it.
            const QStringList addresses = exchange->addresses;
            const LaunchToken token = exchange->token;
            QMetaObject::invokeMethod(
                this,
                [this, addresses, token] {
                    if (m_stopped)
                        return;
                    LaunchToken::receive(token);
                    emit addressesArrived(addresses);
                },
                Qt::QueuedConnection);
            return;
        }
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
        LaunchToken token;
        in >> token.startupId >> token.activationToken;
        if (!in.commitTransaction())
            return; // the rest is still on its way
        exchange->answered = true;
        exchange->addresses = addresses;
        exchange->token = token;
        // The start sends nothing more before it has the answer.
        if (socket->bytesAvailable() > 0) {
            socket->abort();
            return;
        }
        socket->write(&kReceived, 1);
        if (!socket->flush() || socket->state() != QLocalSocket::ConnectedState)
            socket->abort();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    // What arrived while this program was busy is there already.
    if (socket->bytesAvailable() > 0)
        read();
}
