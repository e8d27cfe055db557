// One running copy per user and desktop, on Windows over a named pipe: a
// second start of the real program hands its address to the first and
// ends, and the first takes it (without the engine, its analysis fails and
// says so on standard output).
#include <QProcess>
#include <QtTest>

class TestHandOver : public QObject {
    Q_OBJECT
private slots:
    void aSecondStartHandsItsAddressOver()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(QUILLOW_PROGRAM), QStringList());
        QVERIFY(first.waitForStarted(20000));
        const QString address = QStringLiteral("http://127.0.0.1:9/watch?v=handed-over");
        // The first may not serve yet: a start before that serves itself, so
        // try until one hands over (it ends at once, the first stays).
        QByteArray seen;
        bool handed = false;
        QDeadlineTimer until(240000); // a start under wine on a busy machine takes long
        while (!handed && !until.hasExpired()) {
            QProcess second;
            second.setProcessChannelMode(QProcess::MergedChannels);
            second.start(QStringLiteral(QUILLOW_PROGRAM), {address});
            QVERIFY(second.waitForStarted(20000));
            handed = second.waitForFinished(40000) && second.exitStatus() == QProcess::NormalExit
                     && second.exitCode() == 0;
            if (!handed) {
                second.kill();
                second.waitForFinished(5000);
            }
            first.waitForReadyRead(500);
            seen += first.readAll();
        }
        QVERIFY2(handed, seen.constData());
        QVERIFY(first.state() == QProcess::Running);
        while (!seen.contains("engine missing") && !until.hasExpired() && first.waitForReadyRead(1000))
            seen += first.readAll();
        QVERIFY2(seen.contains("engine missing"), seen.constData());
        first.kill();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"
