#include "jobs/outputtemplate.h"
#include <QDir>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {
QMutex issuedLock;
QSet<QString> &issued()
{
    static QSet<QString> templates;
    return templates;
}

// "D:/Videos" and "D:/Videos/" name one folder; on Windows so do different cases.
QString identity(const QString &folder, const QString &stamp)
{
    QString key = QDir::cleanPath(folder) + QLatin1Char('/') + stamp;
#ifdef Q_OS_WIN
    key = key.toLower();
#endif
    return key;
}
} // namespace

QString outputTemplate(const QString &folder, const QDateTime &now)
{
    // The C locale: Qt 5 writes a format in the system locale's digits, and a
    // name must read the same (0-9, Gregorian) whatever the user's language.
    const QString base = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    QMutexLocker locker(&issuedLock);
    QString stamp = base;
    // The suffix holds no "_": the first "_" of a file name still ends the stamp.
    for (int n = 2; issued().contains(identity(folder, stamp)); ++n)
        stamp = base + QLatin1Char('-') + QString::number(n);
    issued().insert(identity(folder, stamp));
    return folder + QLatin1Char('/') + stamp + QStringLiteral("_%(title)s.%(ext)s");
}

void reserveOutputTemplate(const QString &outtmpl)
{
    const SplitTemplate split = splitTemplate(outtmpl);
    const QString stamp = split.name.section(QLatin1Char('_'), 0, 0);
    QMutexLocker locker(&issuedLock);
    issued().insert(identity(split.folder.value_or(QString()), stamp));
}

SplitTemplate splitTemplate(const QString &outtmpl)
{
    const int slash = outtmpl.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {std::nullopt, outtmpl};
    return {slash == 0 ? QStringLiteral("/") : outtmpl.left(slash), outtmpl.mid(slash + 1)};
}
