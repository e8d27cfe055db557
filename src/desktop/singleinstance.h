#pragma once
#include <QLocalServer>
#include <QObject>
#include <QStringList>

// One running program per user and display. The first start serves a local
// socket in a folder private to the user; a later start hands its addresses
// over through it, waits for the running copy to confirm them, and ends. A
// socket left behind by a crashed run is taken over; one whose program is
// only busy is not.
//
// The hand-over is an agreement of three steps: the start sends its
// addresses, the running copy answers that it has them, and the start
// acknowledges the answer. Only then does the running copy add them. A start
// that gave up waiting (and told its user so) never acknowledges, so its
// addresses are not added behind its back and a retry makes no duplicates.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // An empty `socketPath` (no private folder to be had) runs without the rule.
    explicit SingleInstance(const QString &socketPath = defaultSocketPath(), QObject *parent = nullptr);

    // True when this start should end, with exitCode(): 0 once a running copy
    // confirmed `addresses` (possibly none: it then only comes to the front),
    // 1 with a line on stderr when no copy confirmed them in time. Otherwise
    // this start now serves the socket, or runs on its own where it cannot.
    bool handOverOrServe(const QStringList &addresses);
    int exitCode() const;

    bool isServing() const;
    QString socketPath() const;
    // How long a start waits for a busy running copy.
    void setPatience(int ms);
    // Stops serving for good, and drops hand-overs not yet acknowledged: the
    // program is ending, and a later start must find no one here (it then
    // serves itself) rather than hand its addresses to a closing window.
    void stopServing();
    // Calls stopServing() as soon as the application begins to quit.
    void stopServingWhenQuitting();

    static QString defaultSocketPath();
    // The socket's path in a runtime folder, named by the application id and
    // the display or session this start belongs to; a short name made from
    // those when the path would be too long for a socket.
    static QString socketPathIn(const QString &folder);
    // The display (Wayland or X11) or else the login session, as file-name text.
    static QString sessionTag();

signals:
    // A later start's addresses, in its order; empty when it brought none.
    void addressesArrived(const QStringList &addresses);

private:
    enum class Reach { Delivered, NoServer, Busy };
    enum class Claim { Serving, Retry, Alone };
    Reach handOver(const QStringList &addresses, int waitMs);
    Claim takeOver();
    void receive();
    void take(class QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer m_server;
    bool m_stopped = false;
    int m_patienceMs;
    int m_exitCode = 0;
};
