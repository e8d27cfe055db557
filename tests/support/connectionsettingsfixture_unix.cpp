/*
 * Supplies the connection settings through an environment variable naming a file in the fixture's
 * temporary folder. The variable belongs to the whole process, so two fixtures alive at once would
 * overwrite each other's setting.
 */
#include "support/connectionsettingsfixture.h"
#include <QFile>

namespace {
const char kVariable[] = "QUILLOW_CONNECTION_SETTINGS_FILE";
}

ConnectionSettingsFixture::ConnectionSettingsFixture() = default;

ConnectionSettingsFixture::~ConnectionSettingsFixture() { qunsetenv(kVariable); }

bool ConnectionSettingsFixture::set(const QByteArray &bytes, QString *error)
{
    const QString path = m_dir.filePath(QStringLiteral("settings.bin"));
    QFile file(path);
    // A short write counts as a failure too, and the variable is then left as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        return false;
    }
    qputenv(kVariable, QFile::encodeName(path));
    return true;
}

QStringList ConnectionSettingsFixture::absentKinds()
{
    // These names are matched word for word in makeAbsent(), so change both together.
    return {QStringLiteral("variable unset"), QStringLiteral("variable empty"), QStringLiteral("file missing"),
            QStringLiteral("a folder, not a file")};
}

// An unknown kind changes nothing and returns false. "file missing" relies on set() writing to
// another file name.
bool ConnectionSettingsFixture::makeAbsent(const QString &kind, QString *error)
{
    if (kind == QLatin1String("variable unset"))
        qunsetenv(kVariable);
    else if (kind == QLatin1String("variable empty"))
        qputenv(kVariable, QByteArray());
    else if (kind == QLatin1String("file missing"))
        qputenv(kVariable, QFile::encodeName(m_dir.filePath(QStringLiteral("missing.bin"))));
    else if (kind == QLatin1String("a folder, not a file"))
        qputenv(kVariable, QFile::encodeName(m_dir.path()));
    else {
        *error = QStringLiteral("no such kind: ") + kind;
        return false;
    }
    return true;
}
