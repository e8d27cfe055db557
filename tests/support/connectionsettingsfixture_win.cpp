/*
 * Supplies the connection settings through the current user's registry by running reg.exe for each
 * change. The value is deleted when the fixture is made and again when it goes, so a test starts
 * from no value. It is shared by all programs of this user, so fixtures must not overlap.
 */
#include "support/connectionsettingsfixture.h"
#include <QProcess>

namespace {
const QString kKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections");
const QString kValue = QStringLiteral("DefaultConnectionSettings");

// reg.exe with `arguments`, bounded in time; false with what it said.
bool reg(const QStringList &arguments, QString *error)
{
    QProcess process;
    // Puts error output into the same stream, so readAll() below returns the reason for a failure
    // as well.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("reg.exe"), arguments);
    if (!process.waitForFinished(30000)) {
        *error = QStringLiteral("reg.exe did not end: ") + process.errorString();
        process.kill();
        // Gives the killed process time to end before its QProcess object is destroyed.
        process.waitForFinished(5000);
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = QStringLiteral("reg.exe %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
    return false;
}

// reg.exe also fails when there is no value to delete, which is the wanted state, so the result is
// ignored.
void removeValue()
{
    QString ignored;
    reg({QStringLiteral("delete"), kKey, QStringLiteral("/v"), kValue, QStringLiteral("/f")}, &ignored);
}
} // namespace

ConnectionSettingsFixture::ConnectionSettingsFixture() { removeValue(); }

ConnectionSettingsFixture::~ConnectionSettingsFixture() { removeValue(); }

bool ConnectionSettingsFixture::set(const QByteArray &bytes, QString *error)
{
    // reg.exe takes binary data as hex digits: the bytes 70, 0 become "4600". /f overwrites
    // without a question that nobody would answer.
    return reg({QStringLiteral("add"), kKey, QStringLiteral("/v"), kValue, QStringLiteral("/t"), QStringLiteral("REG_BINARY"),
                QStringLiteral("/d"), QString::fromLatin1(bytes.toHex()), QStringLiteral("/f")},
               error);
}

QStringList ConnectionSettingsFixture::absentKinds()
{
    return {QStringLiteral("value missing"), QStringLiteral("a text value")};
}

bool ConnectionSettingsFixture::makeAbsent(const QString &kind, QString *error)
{
    if (kind == QLatin1String("value missing")) {
        removeValue();
        return true;
    }
    // Same value name but stored as text, so a value exists without being binary data.
    if (kind == QLatin1String("a text value"))
        return reg({QStringLiteral("add"), kKey, QStringLiteral("/v"), kValue, QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                    QStringLiteral("/d"), QStringLiteral("127.0.0.1:1080/"), QStringLiteral("/f")},
                   error);
    *error = QStringLiteral("no such kind: ") + kind;
    return false;
}
