#include "jobs/outputtemplate.h"

QString outputTemplate(const QString &folder, const QDateTime &now)
{
    return folder + QLatin1Char('/') + now.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"))
           + QStringLiteral("_%(title)s.%(ext)s");
}
