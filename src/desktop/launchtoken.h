#pragma once
#include <QByteArray>

class QWidget;

// The launcher's token for one start: the X11 startup id (DESKTOP_STARTUP_ID)
// or the Wayland activation token (XDG_ACTIVATION_TOKEN). A start that hands
// over passes its token to the running copy, which ends the launcher's busy
// cursor with it and may come to the front with it.
class LaunchToken {
public:
    QByteArray startupId;
    QByteArray activationToken;

    // Reads this start's token. Call before the application object exists:
    // Qt's X11 platform takes the startup id out of the environment.
    static void remember();
    static LaunchToken ofThisStart();

    // A later start's token, used by the next adoptBy().
    static void receive(const LaunchToken &token);
    // The token the next adoptBy() takes up; empty once taken.
    static LaunchToken received();
    // Completes the pending startup sequence with `window` and lets its
    // activation carry the pending token. Nothing happens without one.
    static void adoptBy(QWidget *window);

    // "remove: ID=<id>", the message that ends a startup sequence, quoted
    // as the startup notification protocol asks.
    static QByteArray removeMessage(const QByteArray &startupId);
};
