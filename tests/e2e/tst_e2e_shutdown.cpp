#include "support/testsite.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// State letter of a process ("R", "S", "Z"...), or empty when it is gone.
QString processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = stat.readAll();
    return QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2, 1));
}
} // namespace

class TestShutdown : public QObject {
    Q_OBJECT
private slots:
    void closingWhileDownloadsRunAndArePausedEndsPromptly()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads /proc");
#endif
        TestSite site;
        QVERIFY2(site.isRunning(), qPrintable(site.errorText()));
        QVERIFY(site.throttle(20000, QStringLiteral("/dash/")));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QUILLOW_SHUTDOWN_HELPER), {site.url(QStringLiteral("/dash.html")), folder.path()});
        QVERIFY(program.waitForStarted(10000));

        // Bounded waits: the helper must close and then end on its own.
        qint64 childPid = 0;
        QDeadlineTimer deadline(120000);
        while (childPid == 0 && !deadline.hasExpired() && program.state() == QProcess::Running) {
            program.waitForReadyRead(500);
            while (program.canReadLine()) {
                const QByteArray line = program.readLine().trimmed();
                if (line.startsWith("closing "))
                    childPid = line.mid(8).toLongLong();
            }
        }
        QVERIFY2(childPid > 0, "the helper never reached the close");
        QVERIFY2(program.waitForFinished(20000), "the program did not end after its window closed");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The child it had started is ended with it (gone, or a zombie left for init).
        const QString state = processState(childPid);
        QVERIFY2(state.isEmpty() || state == QLatin1String("Z"), qPrintable(state));

        // What was downloaded so far stays on disk.
        QVERIFY(!QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_e2e_shutdown.moc"
