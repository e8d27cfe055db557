#pragma once
#include <QLocalServer>
#include <QObject>
#include <QStringList>

// One running program per user session. The first start serves a local
// socket in the user's runtime folder; a later start hands its addresses
// over through it and ends. A socket left behind by a crashed run is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &socketPath = defaultSocketPath(), QObject *parent = nullptr);

    // True when a running program took `addresses` (possibly none: it then
    // only comes to the front) and this start should end. Otherwise this
    // start now serves the socket and reports what later starts send.
    bool handOverOrServe(const QStringList &addresses);

    bool isServing() const;
    QString socketPath() const;
    static QString defaultSocketPath();
    // The socket's path in a runtime folder, named by the application id.
    static QString socketPathIn(const QString &folder);

signals:
    // A later start's addresses, in its order; empty when it brought none.
    void addressesArrived(const QStringList &addresses);

private:
    bool handOver(const QStringList &addresses);
    bool serve();
    void receive();

    QString m_socketPath;
    QLocalServer m_server;
};
