/*
 * Checks that userDataFolder() is the application id under Local AppData and does not move when
 * LOCALAPPDATA is changed. Each row calls it under one value of the variable, then compares the
 * answer with Qt's path for the folder and with a spelled-out ending.
 */
#include "buildsettings.h"
#include "platform/userdatafolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

// On Windows the data lives in the known folder Local AppData.
class TestUserDataFolder : public QObject {
    Q_OBJECT
private slots:
    void isInLocalAppData_data()
    {
        QTest::addColumn<QByteArray>("variable"); // %LOCALAPPDATA% as a parent left it
        QTest::newRow("variable as Windows sets it") << QByteArray();
        QTest::newRow("variable pointing elsewhere changes nothing") << QByteArray("C:\\elsewhere");
    }

    void isInLocalAppData()
    {
        QFETCH(QByteArray, variable);
        const QByteArray saved = qgetenv("LOCALAPPDATA");
        if (!variable.isNull())
            qputenv("LOCALAPPDATA", variable);
        const QString folder = userDataFolder();
        // Put back before the checks, because a failed one returns at once and would leave the
        // changed value to the next row.
        qputenv("LOCALAPPDATA", saved);
        // Qt's own reading of the known folder.
        const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(!local.isEmpty());
        QCOMPARE(folder, local + QLatin1Char('/') + QLatin1String(BuildSettings::applicationId));
        QVERIFY2(folder.endsWith(QStringLiteral("/AppData/Local/com.quillow_video.Quillow"), Qt::CaseInsensitive),
                 qPrintable(folder));
    }
};

QTEST_APPLESS_MAIN(TestUserDataFolder)
#include "tst_userdatafolder_win.moc"
