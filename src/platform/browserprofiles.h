#pragma once
#include "platform/browsersetting.h"
#include <QList>
#include <QString>
#include <QStringList>

// The browsers whose cookies the engine can read, where each keeps its
// profiles on this system, and which profiles are there.
class BrowserProfiles {
public:
    struct Profile {
        QString name; // as the browser shows it: the folder's name
        QString path; // absolute: what the setting holds, never ambiguous
    };
    struct Browser {
        QString name;  // the engine's name: firefox, chromium, chrome, edge, brave, opera, vivaldi
        QString title; // as people call it
        QList<Profile> profiles;
        // Empty when the engine can read its cookies here; else why not.
        QString unreadable;
    };

    // `home` and the environment (APPDATA, LOCALAPPDATA, XDG_CONFIG_HOME)
    // decide the folders, so a test can point them anywhere.
    explicit BrowserProfiles(const QString &home);

    static QStringList browserNames();
    // "Chromium" for chromium; the name itself for one not known.
    static QString titleOf(const QString &browser);
    QStringList roots(const QString &browser) const;
    // Every known browser with at least one profile that has a cookie database.
    QList<Browser> found() const;
    // The cookie databases that the setting may read, and a text that changes
    // whenever one of them does: sizes and times, never contents.
    QStringList cookieDatabases(const BrowserSetting &setting) const;
    QString stamp(const BrowserSetting &setting) const;

private:
    QList<Profile> profilesIn(const QString &browser, const QString &root) const;
    static QStringList databasesIn(const QString &profileFolder);

    QString m_home;
};
