#pragma once
#include <QString>
#include <QStringList>

// Whether one of this user's processes is the browser (the engine's name
// for it: firefox, chromium, chrome, edge, brave, opera, vivaldi). A running
// browser may not yet have written a cookie it was just given: Chromium
// saves its cookies up to half a minute after they change.
class RunningBrowser {
public:
    static bool isRunning(const QString &browser);
    // The program names the browser runs as, on this system.
    static QStringList programNames(const QString &browser);

private:
    static QStringList ownProcessNames();
};
