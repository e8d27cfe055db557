/*
 * Checks the path userDataFolder() gives for several values of XDG_DATA_HOME. The data function
 * pairs each value with the base folder expected from it; the test puts the value in the
 * environment, calls the function and compares the answer with that base, a slash and the
 * application id.
 */
#include "buildsettings.h"
#include "platform/userdatafolder.h"

#include <QDir>
#include <QtTest>

class TestUserDataFolder : public QObject {
    Q_OBJECT
private slots:
    void followsXdgDataHome_data();
    void followsXdgDataHome();
};

void TestUserDataFolder::followsXdgDataHome_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("base");
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share");
    // A default QByteArray is null, which the test takes as the order to unset the variable, not
    // to set it empty.
    QTest::newRow("unset falls back to ~/.local/share") << QByteArray() << fallback;
    QTest::newRow("absolute value is taken") << QByteArray("/srv/data home") << QStringLiteral("/srv/data home");
    QTest::newRow("relative value is ignored") << QByteArray("relative/data") << fallback;
    QTest::newRow("trailing slash is cleaned") << QByteArray("/srv/data/") << QStringLiteral("/srv/data");
}

void TestUserDataFolder::followsXdgDataHome()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, base);
    if (xdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", xdg);
    QCOMPARE(userDataFolder(), base + QLatin1Char('/') + QLatin1String(BuildSettings::applicationId));
}

QTEST_APPLESS_MAIN(TestUserDataFolder)
#include "tst_userdatafolder_unix.moc"
