#include "engine/enginefolder.h"
#include "platform/kernellock.h"
#include "platform/userdatafolder.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString kCurrent = QStringLiteral("current");
const QString kPrevious = QStringLiteral("previous");
const QString kPrefix = QStringLiteral("yt-dlp-");

bool isVersion(const QString &text)
{
    // \z, not $: a $ also matches before a final line end.
    static const QRegularExpression version(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    return version.match(text).hasMatch();
}
} // namespace

EngineFolder::EngineFolder(const QString &path) : m_path(path) {}

QString EngineFolder::defaultPath()
{
    return userDataFolder() + QStringLiteral("/engine");
}

QString EngineFolder::versionOf(const QString &engineFile)
{
    const QString name = QFileInfo(engineFile).fileName();
    if (!name.startsWith(kPrefix))
        return {};
    const QString version = name.mid(kPrefix.size());
    return isVersion(version) ? version : QString();
}

QString EngineFolder::fileNameFor(const QString &version)
{
    return kPrefix + version;
}

QString EngineFolder::pointed(const QString &pointer) const
{
    QFile file(m_path + QLatin1Char('/') + pointer);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromUtf8(file.read(256)).trimmed();
    // Only a plain engine name of this folder: no separators, no "..".
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || versionOf(name).isEmpty())
        return {};
    const QString target = m_path + QLatin1Char('/') + name;
    return QFileInfo(target).isFile() ? target : QString();
}

QString EngineFolder::current() const
{
    return pointed(kCurrent);
}

QString EngineFolder::previous() const
{
    return pointed(kPrevious);
}

QString EngineFolder::runtimeFile(const QString &name) const
{
#ifdef Q_OS_WIN
    return m_path + QLatin1Char('/') + name + QStringLiteral(".exe");
#else
    return m_path + QLatin1Char('/') + name;
#endif
}

bool EngineFolder::writePointer(const QString &pointer, const QString &fileName, QString *error) const
{
    const QString path = m_path + QLatin1Char('/') + pointer;
    QString why;
    if (writeWholeFile(path, fileName.toUtf8() + '\n', &why))
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, why);
    return false;
}

bool EngineFolder::install(const QString &checkedFile, const QString &version, const QStringList &keep, QString *error,
                           bool currentFailed)
{
    if (!isVersion(version)) {
        if (error)
            *error = QStringLiteral("not a version: %1").arg(version);
        return false;
    }
    if (!makePrivate(error))
        return false;
    const QString name = fileNameFor(version);
    const QString target = m_path + QLatin1Char('/') + name;
    const QString oldCurrent = QFileInfo(current()).fileName();
    QStringList inUse;
    for (const QString &k : keep)
        inUse << QFileInfo(k).fileName();
    if (QFileInfo(checkedFile).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        // Replacing the engine a running copy reads from is never needed:
        // the same version is the same file. A current one that failed its
        // check is damaged; were a running copy still on it, it stays all
        // the same, as that copy reads from it.
        if (QFileInfo::exists(target) && (name != oldCurrent || currentFailed) && !inUse.contains(name))
            KernelLock::removeUnlessLocked(target);
        if (QFileInfo::exists(target) && currentFailed) {
            if (error)
                *error = QStringLiteral("%1 fails its check, but a running copy still uses it; it is replaced once "
                                        "no copy runs it").arg(name);
            return false;
        }
        if (QFileInfo::exists(target)) {
            QFile::remove(checkedFile);
        } else if (!QFile::rename(checkedFile, target)) {
            if (error)
                *error = QStringLiteral("cannot move %1 to %2").arg(checkedFile, target);
            return false;
        }
    }
    // previous before current: a crash in between leaves both naming
    // engines that work. One that failed its check is no engine to fall back on.
    if (!oldCurrent.isEmpty() && oldCurrent != name && !currentFailed && !writePointer(kPrevious, oldCurrent, error))
        return false;
    if (!writePointer(kCurrent, name, error))
        return false;

    const QStringList kept = inUse + QStringList{name, QFileInfo(previous()).fileName()};
    const QStringList engines = QDir(m_path).entryList({kPrefix + QLatin1Char('*')}, QDir::Files);
    for (const QString &file : engines) {
        // A running copy marks the engine it loaded and goes on reading
        // from it (EngineMarks): such a file stays until that copy ends.
        if (!versionOf(file).isEmpty() && !kept.contains(file))
            KernelLock::removeUnlessLocked(m_path + QLatin1Char('/') + file);
    }
    return true;
}

bool EngineFolder::makePrivate(QString *error) const
{
    // Only this user reads what runs as the engine, or learns which it is.
    if (!QDir().mkpath(m_path)
        || !QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("cannot create %1 for this user alone").arg(m_path);
        return false;
    }
    return true;
}
