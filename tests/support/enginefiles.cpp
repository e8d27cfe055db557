/*
 * Runs the system's Python as a child process to look up, pack and fake yt_dlp engines, and starts
 * the tested program to read which engine it loaded. The Python jobs go through runPython with an
 * environment from withModulePath, so the module path handed in, and not an inherited PYTHONPATH,
 * decides which yt_dlp is imported. These jobs report failure as false with a text in *error,
 * while startLines just returns the lines it got. Nothing is kept between calls.
 */
#include "support/enginefiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const char *const kPython = "/usr/bin/python3";

// Callers must look at the result before they use *out: it is filled as soon as the process has
// ended, even when the exit code then counts as a failure.
bool runPython(const QStringList &args, const QProcessEnvironment &env, const QByteArray &input, QByteArray *out,
               QString *error)
{
    QProcess python;
    python.setProcessEnvironment(env);
    python.start(QString::fromLatin1(kPython), args);
    if (!python.waitForStarted(10000)) {
        *error = QStringLiteral("python did not start");
        return false;
    }
    python.write(input);
    // Gives the script its end of input. json.load(sys.stdin) in packFiles reads up to there and
    // would otherwise wait until the timeout.
    python.closeWriteChannel();
    if (!python.waitForFinished(60000)) {
        python.kill();
        // kill() returns at once; this wait gives the process time to be gone before its QProcess
        // is destroyed.
        python.waitForFinished(5000);
        *error = QStringLiteral("python did not finish in a minute");
        return false;
    }
    *out = python.readAllStandardOutput();
    // The exit code means something only after a normal exit, so both are checked. An uncaught
    // Python exception ends with code 1, and its traceback becomes the error text.
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

QProcessEnvironment withModulePath(const QString &modulePath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Matters most when modulePath is empty: a PYTHONPATH from the test's own environment would
    // otherwise choose the engine.
    env.remove(QStringLiteral("PYTHONPATH"));
    if (!modulePath.isEmpty())
        env.insert(QStringLiteral("PYTHONPATH"), modulePath);
    // Keeps Python from leaving __pycache__ folders in the engine folder it imports from.
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    return env;
}
} // namespace

// An unset variable gives an empty string, for which withModulePath sets no PYTHONPATH.
QString EngineFiles::testedEnginePath()
{
    return qEnvironmentVariable("QUILLOW_ENGINE_PATH");
}

bool EngineFiles::importedEngine(const QString &modulePath, QString *version, QString *folder, QString *error)
{
    QByteArray out;
    if (!runPython({QStringLiteral("-c"),
                    QStringLiteral("import os, yt_dlp; from yt_dlp.version import __version__ as v; "
                                   "print(v); print(os.path.dirname(yt_dlp.__file__))")},
                   withModulePath(modulePath), QByteArray(), &out, error))
        return false;
    const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    // The two print calls give two lines once the last line break is trimmed. If the import prints
    // something of its own there are three or more, and the call fails rather than take a wrong
    // line for the version.
    if (lines.size() != 2) {
        *error = QStringLiteral("python said: ") + QString::fromUtf8(out);
        return false;
    }
    *version = lines.at(0).trimmed();
    *folder = lines.at(1).trimmed();
    return true;
}

bool EngineFiles::packTestedEngine(const QString &output, QString *version, QString *error)
{
    // Packed once per CTest run by a fixture (tests/support/test_input.sh),
    // with the same script: the same package gives the same bytes.
    const QString packed = qEnvironmentVariable("QUILLOW_TEST_PACKED_ENGINE");
    if (!packed.isEmpty()) {
        QFile versionFile(QFileInfo(packed).dir().filePath(QStringLiteral("version")));
        // The version is read from a file named "version" beside the packed engine. QFile::copy
        // does not overwrite, so an output that already exists fails here too.
        if (!versionFile.open(QIODevice::ReadOnly) || !QFile::copy(packed, output)) {
            *error = QStringLiteral("QUILLOW_TEST_PACKED_ENGINE names %1, which its fixture did not make "
                                    "(ctest runs input_packed_engine first)").arg(packed);
            return false;
        }
        *version = QString::fromUtf8(versionFile.readAll()).trimmed();
        return true;
    }
    QByteArray out;
    // Whatever the script prints is taken, trimmed, as the version.
    if (!runPython({QStringLiteral(QUILLOW_SUPPORT_ZIPAPP_SCRIPT), output}, withModulePath(testedEnginePath()),
                   QByteArray(), &out, error))
        return false;
    *version = QString::fromUtf8(out).trimmed();
    return true;
}

bool EngineFiles::packFiles(const QString &output, const QMap<QString, QByteArray> &files, QString *error)
{
    // The contents travel as JSON strings, so they have to be valid UTF-8 text; other bytes would
    // arrive replaced.
    QJsonObject members;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        members.insert(it.key(), QString::fromUtf8(it.value()));
    QByteArray out;
    // The interpreter line goes in front of the archive in the same open file. A zip is read from
    // the directory at its end, so Python can still run the result as an archive. An empty map
    // gives an archive without members.
    return runPython({QStringLiteral("-c"),
                      QStringLiteral("import json, sys, zipfile\n"
                                     "with open(sys.argv[1], 'wb') as f:\n"
                                     "    f.write(b'#!/usr/bin/env python3\\n')\n"
                                     "    with zipfile.ZipFile(f, 'w') as z:\n"
                                     "        for name, text in json.load(sys.stdin).items():\n"
                                     "            z.writestr(name, text)\n"),
                      output},
                     withModulePath(QString()), QJsonDocument(members).toJson(), &out, error);
}

// The first match wins, and a failed load counts as well as a good one: startLines can stop at
// either.
QString EngineFiles::loadedLine(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("engine: ")) &&
            (line.contains(QLatin1String(" loaded from ")) || line.contains(QLatin1String("could not be loaded"))))
            return line;
    }
    return {};
}

// env is a copy, so the changes below do not reach the caller. A program that does not start gives
// an empty list.
QStringList EngineFiles::startLines(const QString &program, QProcessEnvironment env)
{
    // A runtime folder of its own, so that no other running copy takes this
    // start over.
    QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // The update the program starts in the background reaches nothing but
    // a loopback port where nothing listens.
    for (const QString &name : {QStringLiteral("QUILLOW_ENGINE_RELEASES"), QStringLiteral("QUILLOW_DENO_RELEASES")}) {
        // An address the test has set itself is kept, so a test can point the program at its own
        // release host.
        if (!env.contains(name))
            env.insert(name, QStringLiteral("http://127.0.0.1:9/no-release-host"));
    }
    // The XDG rules ask for a runtime folder that its owner alone can use, mode 0700.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    process.setProcessEnvironment(env);
    // Error output goes straight to the test's own, so the lines gathered here are standard output
    // alone.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, QStringList());
    QStringList lines;
    if (!process.waitForStarted(10000))
        return lines;
    QDeadlineTimer deadline(60000);
    // Waiting in steps of at most half a second lets the loop notice a passed deadline or an ended
    // program even when no output comes.
    while (loadedLine(lines).isEmpty() && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(500);
        while (process.canReadLine())
            lines << QString::fromUtf8(process.readLine()).trimmed();
    }
    process.kill();
    process.waitForFinished(10000);
    // Picks up what the loop left, including a last line without a line break, which canReadLine()
    // does not report.
    const QString rest = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (!rest.isEmpty())
        lines << rest.split(QLatin1Char('\n'));
    return lines;
}
