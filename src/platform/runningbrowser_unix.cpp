/*
 * Finds process names through /proc: each numeric folder owned by the effective user gives the
 * content of its comm file, for comparison with a table of names per browser.
 */
#include "platform/runningbrowser.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <sys/stat.h>
#include <unistd.h>

// chromium-browser has 16 characters, so the table holds it cut to chromium-browse.
QStringList RunningBrowser::programNames(const QString &browser)
{
    // As /proc shows them: at most 15 bytes of the program's file name.
    static const QMap<QString, QStringList> names{
        {QStringLiteral("firefox"), {"firefox", "firefox-esr", "firefox-bin"}},
        {QStringLiteral("chromium"), {"chromium", "chromium-browse"}},
        {QStringLiteral("chrome"), {"chrome"}},
        {QStringLiteral("edge"), {"msedge"}},
        {QStringLiteral("brave"), {"brave"}},
        {QStringLiteral("opera"), {"opera"}},
        {QStringLiteral("vivaldi"), {"vivaldi-bin", "vivaldi"}}};
    // An unknown browser gives an empty list, which isRunning() answers with false.
    return names.value(browser);
}

QStringList RunningBrowser::ownProcessNames()
{
    QStringList names;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        struct stat info {};
        // A process can end after the listing; stat then fails and the entry is skipped.
        if (!numeric || ::stat(QFile::encodeName(proc.filePath(entry)).constData(), &info) != 0
            || info.st_uid != ::geteuid())
            continue;
        QFile comm(proc.filePath(entry) + QStringLiteral("/comm"));
        // The kernel ends comm with a newline, which would spoil the comparison if it stayed.
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    return names;
}
