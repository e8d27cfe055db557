/*
 * Runs one engine update, on a background thread or as a command, both through runOnce. The
 * background path first checks the setting and the time of the last check, and writes its lines to
 * standard error. The command path skips both checks, picks the stream by the outcome and returns
 * an exit status. runOnce waits for the loaded engine, so the interpreter has to be started by
 * then.
 */
#include "engine/update/updaterunner.h"
#include "buildsettings.h"
#include "engine/mediaengine.h"
#include "engine/update/updateschedule.h"
#include "platform/usersettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {
const char kCommand[] = "--update-engine";
const QString kEnabledKey = QStringLiteral("engine/updates");
const QString kLastCheckKey = QStringLiteral("engine/lastCheck");

void print(std::FILE *stream, const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(stream, "%s\n", line.toUtf8().constData());
    std::fflush(stream);
}

void checkIfDue(const QString &program)
{
    const auto settings = openUserSettings();
    // A missing key counts as on.
    if (!settings->value(kEnabledKey, true).toBool())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // With no stored time this is invalid, which updateCheckDue takes as due.
    const QDateTime last = settings->value(kLastCheckKey).toDateTime();
    if (!updateCheckDue(last, now)) {
        print(stderr, {QStringLiteral("engine: update check skipped: the last was at %1 UTC, and one a day is enough")
                           .arg(last.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")))});
        return;
    }
    // Noted before asking: a check that fails is not repeated within the day.
    settings->setValue(kLastCheckKey, now);
    // Written out before the update runs, so the time is kept even if the process ends midway.
    settings->sync();
    print(stderr, UpdateRunner::runOnce(program).allLines());
}
} // namespace

EngineUpdater::Outcome UpdateRunner::runOnce(const QString &program)
{
    const EngineFolder folder;
    const MediaEngine::Loaded loaded = MediaEngine::loaded();
    EngineInUse inUse{loaded.version, QString()};
    // An engine file's package folder is "<engine folder>/yt-dlp-<version>/yt_dlp".
    const QFileInfo engineFile(QFileInfo(loaded.folder).path());
    // Example: the loaded folder /e/yt-dlp-2024.10.22/yt_dlp gives the engine file
    // /e/yt-dlp-2024.10.22, which counts when its name yields a version and /e is the engine
    // folder. Otherwise inUse.file stays empty.
    if (!loaded.folder.isEmpty() && !EngineFolder::versionOf(engineFile.fileName()).isEmpty()
        && QDir(engineFile.path()) == QDir(folder.path()))
        inUse.file = engineFile.filePath();
    return EngineUpdater(folder, UpdateSources::fromEnvironment(), inUse, program,
                         QStringLiteral(QUILLOW_PYTHON_VERSION))
        .run();
}

void UpdateRunner::startInBackground()
{
#if QUILLOW_ENGINE_UPDATES
    // Read on the calling thread and copied into the lambda, which outlives this call.
    const QString program = QCoreApplication::applicationFilePath();
    QThread *thread = QThread::create([program] { checkIfDue(program); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
#endif
}

bool UpdateRunner::isCommand(int argc, char **argv)
{
    return argc == 2 && std::strcmp(argv[1], kCommand) == 0;
}

int UpdateRunner::runCommand(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(BuildSettings::applicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::applicationVersion));
    // Has to come before runOnce, which waits for the engine.
    MediaEngine::startInterpreter();
    const EngineUpdater::Outcome outcome = runOnce(QCoreApplication::applicationFilePath());
    const bool failed = outcome.result == EngineUpdater::Result::Failed;
    print(failed ? stderr : stdout, outcome.lines);
    // Printed even when the engine's update failed, although the exit status then tells of the
    // engine alone.
    if (!outcome.runtimeLine.isEmpty())
        print(outcome.runtimeFailed ? stderr : stdout, {outcome.runtimeLine});
    // The engine's own failure says most; deno's has a status of its own.
    if (failed)
        return kEngineFailed;
    return outcome.runtimeFailed ? kRuntimeFailed : 0;
}
