#include "lists/listsettings.h"
#include "platform/usersettings.h"
#include <QDir>
#include <cmath>

namespace {
int wholeIn(const QSettings &s, const char *key, int low, int high, int fallback)
{
    bool ok = false;
    const qlonglong value = s.value(QLatin1String(key)).toLongLong(&ok);
    return ok && value >= low && value <= high ? int(value) : fallback;
}
} // namespace

ListSettings ListSettings::read()
{
    const std::unique_ptr<QSettings> s = openUserSettings();
    ListSettings settings;
    settings.maxEntries = wholeIn(*s, "lists/maxEntries", 1, 1000000, settings.maxEntries);
    settings.parallel = wholeIn(*s, "downloads/parallel", 0, 1000, settings.parallel);
    bool ok = false;
    const double sleep = s->value(QStringLiteral("lists/requestSleep")).toDouble(&ok);
    if (ok && std::isfinite(sleep) && sleep >= 0 && sleep <= 60)
        settings.requestSleep = sleep;
    const QString archive = s->value(QStringLiteral("lists/archive")).toString();
    // Relative to nothing in particular: only an absolute file is taken.
    if (QDir::isAbsolutePath(archive))
        settings.archive = archive;
    return settings;
}
