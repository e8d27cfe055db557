// One program per user session, with two real processes: this test serves
// the socket with the real window, as the program does, and starts the real
// program as the second start.
#include "app/window.h"
#include "desktop/singleinstance.h"
#include "engine/mediaengine.h"
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kA = QStringLiteral("http://127.0.0.1:9/watch?v=a");
const QString kB = QStringLiteral("https://127.0.0.1:9/watch?v=b");

void waitForWorkers(Window &w)
{
    for (QThread *worker : w.thread_pool)
        worker->wait(30000);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    QTemporaryDir *m_runtime = nullptr;

    QString socketPath() const { return SingleInstance::socketPathIn(m_runtime->path()); }

    // Starts the real program with `arguments` in the same session.
    void startProgram(QProcess &program, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUILLOW_PROGRAM), arguments);
        QVERIFY(program.waitForStarted(10000));
    }

    // A second start must end by itself, and well: this process keeps
    // serving the socket while it waits.
    void runSecondStart(const QStringList &arguments)
    {
        QProcess program;
        startProgram(program, arguments);
        QSignalSpy finished(&program, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        if (!finished.wait(20000)) {
            program.kill();
            program.waitForFinished(5000);
            QFAIL("the second start did not end");
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QProcess::ExitStatus>();
        MediaEngine::startInterpreter();
    }
    void init()
    {
        Window::globalRow = 0;
        Window::globalTemp = 0;
        m_runtime = new QTemporaryDir;
        QVERIFY(m_runtime->isValid());
        QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void cleanup() { delete m_runtime; }

    void secondStart_data()
    {
        QTest::addColumn<bool>("staleSocket");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("addresses are handed over in order")
            << false << QStringList{kA, QStringLiteral("file:///tmp/clip.mp4"), kB} << QStringList{kA, kB};
        QTest::newRow("without addresses the window only comes to the front")
            << false << QStringList() << QStringList();
        QTest::newRow("a crashed run's socket is taken over") << true << QStringList{kB} << QStringList{kB};
    }

    void secondStart()
    {
        QFETCH(bool, staleSocket);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, rows);
        if (staleSocket) {
            // A socket bound and left behind by a process that is gone.
            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])"),
                          socketPath()});
            QVERIFY(python.waitForFinished(10000));
            QVERIFY(QFileInfo::exists(socketPath()));
        }
        SingleInstance first(socketPath());
        QVERIFY(!first.handOverOrServe({}));
        QVERIFY(first.isServing());
        Window w;
        connect(&first, &SingleInstance::addressesArrived, &w, &Window::handOver);
        w.showMinimized();
        QVERIFY(w.isMinimized());

        runSecondStart(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isMinimized(), 5000);
        QCOMPARE(w.url_list, rows);
        QCOMPARE(w.label->text(), QStringLiteral("Total: %1 video(s)").arg(rows.size()));
        waitForWorkers(w);
    }

    void theProgramServesItsSession()
    {
        // The real program as the first start: a later start is taken in.
        QProcess program;
        startProgram(program, {});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 20000);
        SingleInstance second(socketPath());
        QVERIFY(second.handOverOrServe({kA}));
        QVERIFY(!second.isServing());
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
