#pragma once
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// Puts a "DefaultConnectionSettings" value where this platform's program
// reads it: on Windows the current user's registry, written with reg.exe as
// a user's own tool would; elsewhere the file named by
// QUILLOW_CONNECTION_SETTINGS_FILE. The value is gone when the object is.
class ConnectionSettingsFixture {
public:
    ConnectionSettingsFixture();
    ~ConnectionSettingsFixture();

    // The value holds `bytes`, as binary data.
    bool set(const QByteArray &bytes, QString *error);
    // The ways this platform has of holding no readable value.
    static QStringList absentKinds();
    bool makeAbsent(const QString &kind, QString *error);

private:
    QTemporaryDir m_dir;
};
