/*
 * Builds the ordered list of places to load the engine from: the variable's path, the files named
 * by the folder's two pointers, and the system's engine, which closes the list so that it is never
 * empty.
 */
#include "engine/enginesources.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The engine file a pointer names even when it is gone, so that the start
// line can say so; empty for a missing or malformed pointer.
QString named(const EngineFolder &folder, const QString &pointer, const QString &found)
{
    if (!found.isEmpty())
        return found;
    // Reached when the folder reports no engine for this pointer: the pointer file is read again
    // for the bare name.
    QFile file(folder.path() + QLatin1Char('/') + pointer);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromUtf8(file.read(256)).trimmed();
    // A pointer holds a plain file name, so one like "../x" is refused for its slash and yields an
    // empty text.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || EngineFolder::versionOf(name).isEmpty())
        return {};
    return folder.path() + QLatin1Char('/') + name;
}
} // namespace

QList<EngineSource> EngineSources::list(const QString &enginePathVariable, const EngineFolder &folder)
{
    QList<EngineSource> sources;
    if (!enginePathVariable.isEmpty())
        sources.append({QFileInfo(enginePathVariable).absoluteFilePath(), QStringLiteral("QUILLOW_ENGINE_PATH")});
    const QString current = named(folder, QStringLiteral("current"), folder.current());
    const QString previous = named(folder, QStringLiteral("previous"), folder.previous());
    if (!current.isEmpty())
        sources.append({current, QStringLiteral("engine folder")});
    // When both pointers name the same file, it is listed once, as the current one.
    if (!previous.isEmpty() && previous != current)
        sources.append({previous, QStringLiteral("engine folder, previous")});
    sources.append({QString(), QStringLiteral("system")});
    return sources;
}

QList<EngineSource> EngineSources::fromEnvironment()
{
    return list(qEnvironmentVariable("QUILLOW_ENGINE_PATH"), EngineFolder());
}
