// On Windows the user's settings are the registry's, under
// HKEY_CURRENT_USER\Software\Quillow\quillow, where reg.exe finds them.
#include "platform/usersettings.h"
#include <QProcess>
#include <QtTest>

class TestUserSettings : public QObject {
    Q_OBJECT
private slots:
    void liveInTheRegistry()
    {
        // QSettings turns the slash in test/folder into a registry level, so the value is named
        // folder and lies in the subkey test.
        const QString key = QStringLiteral("HKCU\\Software\\Quillow\\quillow\\test");
        {
            const auto settings = openUserSettings();
            settings->setValue(QStringLiteral("test/folder"), QStringLiteral("C:\\Videos"));
            // Writes the value out now, so that another process can see it, and lets status()
            // report a failed write.
            settings->sync();
            QCOMPARE(settings->status(), QSettings::NoError);
        }
        QProcess reg;
        reg.start(QStringLiteral("reg.exe"), {QStringLiteral("query"), key, QStringLiteral("/v"), QStringLiteral("folder")});
        // Also false when reg.exe could not be started.
        QVERIFY(reg.waitForFinished(30000));
        const QString output = QString::fromLocal8Bit(reg.readAll());
        QVERIFY2(reg.exitCode() == 0 && output.contains(QStringLiteral("C:\\Videos")), qPrintable(output));
        // Removing the group takes everything beneath it out of the user's real registry.
        openUserSettings()->remove(QStringLiteral("test"));
    }
};

QTEST_APPLESS_MAIN(TestUserSettings)
#include "tst_usersettings_win.moc"
