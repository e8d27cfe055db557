// One program per user session, with two real processes: this test serves
// the socket with the real window, as the program does, and starts the real
// program as the second start.
#include "app/window.h"
#include "buildsettings.h"
#include "desktop/launchtoken.h"
#include "desktop/runtimefolder.h"
#include "desktop/singleinstance.h"
#include "engine/mediaengine.h"
#include "support/windowdriver.h"
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kA = QStringLiteral("http://127.0.0.1:9/watch?v=a");
const QString kB = QStringLiteral("https://127.0.0.1:9/watch?v=b");

QString userName() { return QString::fromLocal8Bit(getpwuid(geteuid())->pw_name); }

// A start's message as the program writes it: magic, count, the address and
// two empty launch tokens, in Qt's stream format. It waits for the answer,
// then sends argv[3] as its acknowledgement (nothing when empty) and prints
// what it heard.
const QString kClient = QStringLiteral(
    "import socket,struct,sys,time\n"
    "a=sys.argv[2].encode('utf-16-be')\n"
    "m=struct.pack('>II',0x51564433,1)+struct.pack('>I',len(a))+a+struct.pack('>II',0xffffffff,0xffffffff)\n"
    "s=socket.socket(socket.AF_UNIX); s.settimeout(5); s.connect(sys.argv[1]); s.sendall(m)\n"
    "try: r=s.recv(1)\n"
    "except OSError: r=b''\n"
    "if r==b'1' and sys.argv[3]: s.sendall(sys.argv[3].encode()); time.sleep(0.5)\n"
    "print('answered' if r==b'1' else 'refused', flush=True)\n");

// A socket that takes connections and reads, but never answers: a program
// that is not ours, or one that is stuck for good. Lives `seconds`.
void startSilentListener(QProcess &python, const QString &path, bool closeAtOnce, int seconds)
{
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import socket,sys,time\n"
                                 "s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8)\n"
                                 "print('ready', flush=True); s.settimeout(float(sys.argv[3]))\n"
                                 "end=time.time()+float(sys.argv[3]); kept=[]\n"
                                 "while time.time()<end:\n"
                                 "  try: c,_=s.accept()\n"
                                 "  except socket.timeout: break\n"
                                 "  c.recv(65536)\n"
                                 "  c.close() if sys.argv[2]=='1' else kept.append(c)\n"),
                  path, closeAtOnce ? QStringLiteral("1") : QStringLiteral("0"), QString::number(seconds)});
    QVERIFY(python.waitForReadyRead(10000));
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    QTemporaryDir *m_runtime = nullptr;

    QString socketPath() const { return SingleInstance::socketPathIn(m_runtime->path()); }

    // Starts the real program with `arguments` in the same session, with
    // `variables` (name, value) set on top.
    void startProgram(QProcess &program, const QStringList &arguments, const QStringList &variables = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (int i = 0; i + 1 < variables.size(); i += 2)
            env.insert(variables.at(i), variables.at(i + 1));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUILLOW_PROGRAM), arguments);
        QVERIFY(program.waitForStarted(10000));
    }

    // A second start must end by itself, and well: this process keeps
    // serving the socket while it waits.
    void runSecondStart(const QStringList &arguments, const QStringList &variables = {})
    {
        QProcess program;
        startProgram(program, arguments, variables);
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
        countRowsFromOne();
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
        QTest::newRow("only web addresses with a host are handed over")
            << false << QStringList{QStringLiteral("ftp://h/http.mp4"), kA, QStringLiteral("file:///x/http.txt"),
                                    QStringLiteral("http:///x")}
            << QStringList{kA};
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

    // The launcher's token of a later start reaches the running copy, whose
    // window takes it up when it comes to the front. (Where the token goes
    // from there is the display's business, which offscreen has none of.)
    void theLaunchTokenReachesTheRunningCopy_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("an X11 startup id") << "DESKTOP_STARTUP_ID" << QByteArray("launcher-7_TIME4242");
        QTest::newRow("a Wayland activation token") << "XDG_ACTIVATION_TOKEN" << QByteArray("c2VhdC0w-7f3a");
    }

    void theLaunchTokenReachesTheRunningCopy()
    {
        QFETCH(QString, variable);
        QFETCH(QByteArray, token);
        SingleInstance first(socketPath());
        QVERIFY(!first.handOverOrServe({}));
        LaunchToken arrived;
        bool handedOver = false;
        // Ahead of the window, which takes the token up.
        connect(&first, &SingleInstance::addressesArrived, this, [&] {
            arrived = LaunchToken::received();
            handedOver = true;
        });
        Window w;
        connect(&first, &SingleInstance::addressesArrived, &w, &Window::handOver);
        w.showMinimized();

        runSecondStart({}, {variable, QString::fromLatin1(token)});
        QTRY_VERIFY_WITH_TIMEOUT(handedOver, 5000);
        const bool wayland = variable == QLatin1String("XDG_ACTIVATION_TOKEN");
        QCOMPARE(arrived.activationToken, wayland ? token : QByteArray());
        QCOMPARE(arrived.startupId, wayland ? QByteArray() : token);
        QVERIFY(!w.isMinimized());
        // Used once: a later raise of the window does not replay it.
        QVERIFY(LaunchToken::received().startupId.isEmpty());
        QVERIFY(LaunchToken::received().activationToken.isEmpty());
    }

    // Only the user's own starts are heard. The socket is opened to everyone
    // here, so that only the check of the peer's user stands in the way.
    void anotherUsersStartIsRefused_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("this user's start is answered") << false << QByteArray("answered");
        QTest::newRow("another user's start is refused") << true << QByteArray("refused");
    }

    void anotherUsersStartIsRefused()
    {
        QFETCH(bool, otherUser);
        QFETCH(QByteArray, answer);
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (otherUser && (geteuid() != 0 || setpriv.isEmpty()))
            QSKIP("starting as another user needs root and setpriv");
        QTemporaryDir open;
        QVERIFY(open.isValid());
        QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                               | QFile::ExeGroup);
        const QString path = SingleInstance::socketPathIn(open.path());
        SingleInstance first(path);
        QVERIFY(!first.handOverOrServe({}));
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0777), 0);
        QSignalSpy arrived(&first, &SingleInstance::addressesArrived);

        QStringList command{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), kClient, path, kA, QStringLiteral("A")};
        if (otherUser)
            command = QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--")}
                      + command;
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(command.takeFirst(), command);
        QVERIFY(start.waitForStarted(10000));
        // This process serves while the start waits for its answer.
        QTRY_VERIFY_WITH_TIMEOUT(start.state() == QProcess::NotRunning, 15000);
        QCOMPARE(start.exitCode(), 0);
        QCOMPARE(start.readAllStandardOutput().trimmed(), answer);
        QTest::qWait(100);
        QCOMPARE(arrived.size(), otherUser ? 0 : 1);
        if (!otherUser)
            QCOMPARE(arrived.first().first().toStringList(), QStringList{kA});
    }

    void aListenerThatNeverConfirmsIsNoHandOver_data()
    {
        QTest::addColumn<bool>("closeAtOnce");
        QTest::newRow("it keeps the connection") << false;
        QTest::newRow("it hangs up") << true;
    }

    void aListenerThatNeverConfirmsIsNoHandOver()
    {
        QFETCH(bool, closeAtOnce);
        QProcess listener;
        startSilentListener(listener, socketPath(), closeAtOnce, 20);
        SingleInstance second(socketPath());
        second.setPatience(2500);
        QVERIFY(second.handOverOrServe({kA}));
        QCOMPARE(second.exitCode(), 1);
        // It was alive all along: its socket is not taken.
        QVERIFY(!second.isServing());
        listener.kill();
        listener.waitForFinished(5000);
    }

    void theRealProgramFailsLoudlyWhenNotConfirmed()
    {
        QProcess listener;
        startSilentListener(listener, socketPath(), false, 60);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUILLOW_PROGRAM), {kA});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(program.readAllStandardError().contains("not handed over"), "no line on stderr");
        listener.kill();
        listener.waitForFinished(5000);
    }

    // Many starts at once while the running copy is busy: none of them takes
    // the socket, and every address arrives exactly once.
    void manyStartsAgainstABusyCopy()
    {
        const int starts = 70;
        SingleInstance first(socketPath());
        QVERIFY(!first.handOverOrServe({}));
        QStringList arrived;
        connect(&first, &SingleInstance::addressesArrived, this,
                [&arrived](const QStringList &addresses) { arrived += addresses; });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QList<QProcess *> programs;
        QStringList sent;
        for (int i = 0; i < starts; ++i) {
            auto *program = new QProcess(this);
            program->setProcessEnvironment(env);
            program->setProcessChannelMode(QProcess::ForwardedChannels);
            sent.append(QStringLiteral("http://127.0.0.1:9/watch?v=%1").arg(i));
            program->start(QStringLiteral(QUILLOW_PROGRAM), {sent.last()});
            programs.append(program);
        }
        // This copy's event loop stalls while they start and knock.
        QThread::sleep(12);
        QDeadlineTimer deadline(90000);
        for (QProcess *program : programs) {
            while (program->state() != QProcess::NotRunning && !deadline.hasExpired())
                QTest::qWait(50);
        }
        int stillRunning = 0;
        int failed = 0;
        for (QProcess *program : programs) {
            if (program->state() != QProcess::NotRunning) {
                ++stillRunning;
                program->kill();
                program->waitForFinished(5000);
            } else if (program->exitCode() != 0) {
                ++failed;
            }
        }
        QCOMPARE(stillRunning, 0); // a start that serves stays open
        QCOMPARE(failed, 0);
        QVERIFY(first.isServing());
        QStringList got = arrived;
        got.sort();
        sent.sort();
        QCOMPARE(got, sent);
        qDeleteAll(programs);
    }

    void theRuntimeFolder_data()
    {
        QTest::addColumn<QString>("session"); // "", "private", "shared", "foreign", "link"
        QTest::addColumn<QString>("inTemp");  // "", "private", "foreign"
        QTest::addColumn<QString>("expected"); // "session", "temp", ""
        QTest::newRow("the session's private folder") << "private" << "" << "session";
        QTest::newRow("no session folder: one of our own in temp") << "" << "" << "temp";
        QTest::newRow("no session folder, our own in temp already") << "" << "private" << "temp";
        QTest::newRow("no session folder, another user's in temp: none") << "" << "foreign" << "";
        QTest::newRow("a session folder others may enter is passed over") << "shared" << "" << "temp";
        QTest::newRow("another user's session folder is passed over") << "foreign" << "" << "temp";
        QTest::newRow("a link to a private folder is passed over") << "link" << "" << "temp";
        QTest::newRow("nothing private anywhere") << "foreign" << "foreign" << "";
    }

    void theRuntimeFolder()
    {
        QFETCH(QString, session);
        QFETCH(QString, inTemp);
        QFETCH(QString, expected);
        if ((session == QLatin1String("foreign") || inTemp == QLatin1String("foreign")) && geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const uid_t nobody = 65534;
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString sessionPath = tmp.path() + QStringLiteral("/session");
        const QString tempRoot = tmp.path() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(tempRoot));
        const QString inTempPath = tempRoot + QStringLiteral("/runtime-") + userName();
        auto make = [&](const QString &path, const QString &kind) {
            if (kind == QLatin1String("link")) {
                QVERIFY(QDir().mkpath(path + QStringLiteral("-real")));
                chmod(QFile::encodeName(path + QStringLiteral("-real")).constData(), 0700);
                QVERIFY(QFile::link(path + QStringLiteral("-real"), path));
                return;
            }
            QVERIFY(QDir().mkpath(path));
            chmod(QFile::encodeName(path).constData(), kind == QLatin1String("shared") ? 0777 : 0700);
            if (kind == QLatin1String("foreign"))
                QCOMPARE(chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
        };
        if (!session.isEmpty())
            make(sessionPath, session);
        if (!inTemp.isEmpty())
            make(inTempPath, inTemp);

        const QByteArray oldTmp = qgetenv("TMPDIR");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tempRoot));
        if (session.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sessionPath));
        const QString folder = RuntimeFolder::privateFolder();
        const QString socket = SingleInstance::defaultSocketPath();
        qputenv("TMPDIR", oldTmp);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");

        const QString want = expected == QLatin1String("session") ? sessionPath
                             : expected == QLatin1String("temp")  ? inTempPath
                                                                  : QString();
        QCOMPARE(folder, want);
        QCOMPARE(socket.isEmpty(), want.isEmpty());
        if (!want.isEmpty())
            QVERIFY(RuntimeFolder::isPrivate(want));
    }

    // Without the session's folder and with another user's folder where ours
    // would be, the real program opens its window without any socket.
    void noSocketInAnotherUsersFolder()
    {
        if (geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir tmp;
        const QString shared = tmp.path() + QStringLiteral("/runtime-") + userName();
        QVERIFY(QDir().mkpath(shared));
        chmod(QFile::encodeName(shared).constData(), 0777);
        QCOMPARE(chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUILLOW_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));
        QVERIFY(!program.waitForFinished(4000)); // its window is open
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
        program.kill();
        QVERIFY(program.waitForFinished(10000));
        QVERIFY(program.readAllStandardError().contains("runs on its own"));
    }

    void theSocketNamesTheDisplay_data()
    {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("tag");
        QTest::newRow("wayland") << "wayland-0" << ":0" << "3" << "wayland-0";
        QTest::newRow("x11 display") << "" << ":1" << "3" << "x11-1";
        QTest::newRow("x11 screen of the same display") << "" << ":1.0" << "3" << "x11-1";
        QTest::newRow("remote x11 display") << "" << "localhost:10.0" << "3" << "x11localhost-10";
        QTest::newRow("no display: the login session") << "" << "" << "c2" << "c2";
        QTest::newRow("nothing known") << "" << "" << "" << "nodisplay";
        QTest::newRow("no path tricks") << "../x" << "" << "" << "..-x";
    }

    void theSocketNamesTheDisplay()
    {
        QFETCH(QString, wayland);
        QFETCH(QString, x11);
        QFETCH(QString, session);
        QFETCH(QString, tag);
        const char *names[] = {"WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_ID", "SESSIONNAME"};
        QByteArray old[4];
        for (int i = 0; i < 4; ++i)
            old[i] = qgetenv(names[i]);
        auto set = [](const char *name, const QString &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        };
        set(names[0], wayland);
        set(names[1], x11);
        set(names[2], session);
        set(names[3], QString());
        const QString got = SingleInstance::sessionTag();
        for (int i = 0; i < 4; ++i)
            set(names[i], QString::fromUtf8(old[i]));
        QCOMPARE(got, tag);
        QVERIFY(!got.contains(QLatin1Char('/')));
    }

    // A start on another display of the same user gets a window of its own.
    void anotherDisplayIsAnotherProgram()
    {
        const QByteArray old = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":71");
        SingleInstance first(socketPath());
        QVERIFY(!first.handOverOrServe({}));
        qputenv("DISPLAY", ":72");
        SingleInstance other(socketPath());
        QVERIFY(!other.handOverOrServe({kA}));
        QVERIFY(other.isServing());
        QVERIFY(first.socketPath() != other.socketPath());
        qputenv("DISPLAY", old);
        if (old.isNull())
            qunsetenv("DISPLAY");
    }

    void theStartupMessage_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QByteArray("launcher-42_TIME1234") << QByteArray("remove: ID=launcher-42_TIME1234");
        QTest::newRow("space") << QByteArray("a b") << QByteArray("remove: ID=\"a b\"");
        QTest::newRow("quote and backslash") << QByteArray("a\"b\\") << QByteArray("remove: ID=\"a\\\"b\\\\\"");
    }

    void theStartupMessage()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, message);
        QCOMPARE(LaunchToken::removeMessage(id), message);
    }

    // The running copy adds the addresses only once the start has
    // acknowledged its answer: a start that hears the answer too late for
    // it (its limit passed) and gives up sends none, and nothing is added.
    void theAnswerMustBeAcknowledged_data()
    {
        QTest::addColumn<QString>("acknowledgement");
        QTest::addColumn<int>("arrivals");
        QTest::newRow("acknowledged: added once") << "A" << 1;
        QTest::newRow("the start gave up after the answer: nothing added") << "" << 0;
        QTest::newRow("anything but the acknowledgement: nothing added") << "x" << 0;
    }

    void theAnswerMustBeAcknowledged()
    {
        QFETCH(QString, acknowledgement);
        QFETCH(int, arrivals);
        SingleInstance first(socketPath());
        QVERIFY(!first.handOverOrServe({}));
        QSignalSpy arrived(&first, &SingleInstance::addressesArrived);
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), kClient, socketPath(), kA, acknowledgement});
        QVERIFY(start.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(start.state() == QProcess::NotRunning, 15000);
        QCOMPARE(start.readAllStandardOutput().trimmed(), QByteArray("answered"));
        QTest::qWait(200); // the queued hand-over, if any
        QCOMPARE(arrived.size(), arrivals);
    }

    // The running copy is stalled right up to the start's limit, a little
    // before it and a little after: whatever the start concluded, the
    // addresses arrived exactly when it says they were handed over, so a
    // retry after "not handed over" makes no duplicate.
    void aStallUpToTheLimitMakesNoDuplicate_data()
    {
        QTest::addColumn<int>("stallMs");
        for (int stall : {1200, 1450, 1490, 1500, 1510, 1550, 1800})
            QTest::addRow("stalled %d ms of a 1500 ms limit", stall) << stall;
    }

    void aStallUpToTheLimitMakesNoDuplicate()
    {
        QFETCH(int, stallMs);
        SingleInstance first(socketPath());
        QVERIFY(!first.handOverOrServe({}));
        QStringList arrived;
        connect(&first, &SingleInstance::addressesArrived, this,
                [&arrived](const QStringList &addresses) { arrived += addresses; });
        std::atomic<int> outcome{-1}; // -1: still waiting; else the start's exit code
        QThread *start = QThread::create([&] {
            SingleInstance second(socketPath());
            second.setPatience(1500);
            outcome = second.handOverOrServe({kA}) ? second.exitCode() : 2;
        });
        start->start();
        QThread::msleep(stallMs); // this copy's event loop is stalled
        QTRY_VERIFY_WITH_TIMEOUT(outcome != -1, 15000);
        QVERIFY(start->wait(5000));
        delete start;
        QVERIFY(outcome == 0 || outcome == 1);
        QTest::qWait(300); // a late hand-over would have arrived by now
        QCOMPARE(arrived, outcome == 0 ? QStringList{kA} : QStringList());
        QVERIFY(first.isServing());
    }

    // Once quitting begins the socket is closed: a later start serves itself,
    // and a hand-over answered but not yet acknowledged is dropped.
    void quittingStopsServing()
    {
        SingleInstance first(socketPath());
        QVERIFY(!first.handOverOrServe({}));
        first.stopServingWhenQuitting();
        QSignalSpy arrived(&first, &SingleInstance::addressesArrived);
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(!first.isServing());
        QVERIFY(!QFileInfo::exists(socketPath()));
        SingleInstance next(socketPath());
        QVERIFY(!next.handOverOrServe({kA}));
        QVERIFY(next.isServing());
        QTest::qWait(100);
        QCOMPARE(arrived.size(), 0);
    }

    // A relative runtime folder is invalid: it would name a folder below
    // whatever the current folder is.
    void aRelativeRuntimeFolderIsIgnored()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("session")));
        chmod(QFile::encodeName(tmp.path() + QStringLiteral("/session")).constData(), 0700);
        const QString oldCurrent = QDir::currentPath();
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        QDir::setCurrent(tmp.path());
        qputenv("XDG_RUNTIME_DIR", "session");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QString folder = RuntimeFolder::privateFolder();
        QDir::setCurrent(oldCurrent);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        qputenv("TMPDIR", oldTmp);
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        QCOMPARE(folder, tmp.path() + QStringLiteral("/runtime-") + userName());
    }

    // A socket's path holds at most 107 bytes: a deep runtime folder gets a
    // short name, the same for every start of the session, and it serves.
    void aLongRuntimeFolderGetsAShortName()
    {
        // 70 bytes: too long for the usual name, long enough for the short one.
        QString deep = m_runtime->path() + QStringLiteral("/deep-");
        QVERIFY(QFile::encodeName(deep).size() < 70);
        deep += QString(70 - QFile::encodeName(deep).size(), QLatin1Char('d'));
        QVERIFY(QDir().mkpath(deep));
        const QString usual = deep + QLatin1Char('/') + QLatin1String(BuildSettings::applicationId) + QLatin1Char('-') + SingleInstance::sessionTag() + QStringLiteral(".socket");
        QVERIFY(QFile::encodeName(usual).size() > 107);
        const QString path = SingleInstance::socketPathIn(deep);
        QVERIFY2(QFile::encodeName(path).size() <= 107, qPrintable(path));
        QCOMPARE(SingleInstance::socketPathIn(deep), path);
        QCOMPARE(QFileInfo(path).absolutePath(), deep);
        SingleInstance first(path);
        QVERIFY(!first.handOverOrServe({}));
        QVERIFY(first.isServing());
        QSignalSpy arrived(&first, &SingleInstance::addressesArrived);
        QThread *start = QThread::create([&] {
            SingleInstance second(path);
            second.setPatience(10000);
            second.handOverOrServe({kA});
        });
        start->start();
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 15000);
        QVERIFY(start->wait(10000));
        delete start;
    }

    void theProgramServesItsSession()
    {
        // The real program as the first start: a later start is taken in.
        QProcess program;
        startProgram(program, {});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 20000);
        SingleInstance second(socketPath());
        // True only once the program has confirmed the address.
        QVERIFY(second.handOverOrServe({kA}));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.isServing());
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
