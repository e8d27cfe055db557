#include "jobs/jobfile.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <utility>

namespace {
// A name beside the bad file that no earlier set-aside holds.
QString asideName(const QString &path, const QDateTime &now)
{
    const QString base =
        path + QStringLiteral(".bad-") + QLocale::c().toString(now, QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}
} // namespace

QByteArray encodeJobs(const QList<KeptJob> &jobs)
{
    QJsonArray records;
    for (const KeptJob &job : jobs)
        records.append(keptJobToJson(job));
    const QJsonObject root{{QStringLiteral("version"), kJobFileVersion}, {QStringLiteral("jobs"), records}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

DecodedJobs decodeJobs(const QByteArray &bytes)
{
    DecodedJobs decoded;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        decoded.unusable = QStringLiteral("not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset);
        return decoded;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!document.isObject() || !version.isDouble() || !root.value(QStringLiteral("jobs")).isArray()) {
        decoded.unusable = QStringLiteral("not a file of kept jobs");
        return decoded;
    }
    if (version.toDouble() != kJobFileVersion) {
        decoded.unusable = QStringLiteral("format version %1, this program reads %2")
                               .arg(version.toDouble())
                               .arg(kJobFileVersion);
        return decoded;
    }
    const QJsonArray records = root.value(QStringLiteral("jobs")).toArray();
    for (int i = 0; i < records.size(); ++i) {
        QString error = QStringLiteral("not an object");
        std::optional<KeptJob> job;
        if (records.at(i).isObject())
            job = keptJobFromJson(records.at(i).toObject(), &error);
        if (job)
            decoded.jobs.append(*job);
        else
            decoded.skipped.append(QStringLiteral("record %1 skipped: %2").arg(i + 1).arg(error));
    }
    return decoded;
}

LoadedJobs loadJobFile(const QString &path, const QDateTime &now)
{
    LoadedJobs loaded;
    QFile file(path);
    if (!file.exists())
        return loaded;
    DecodedJobs decoded;
    if (file.open(QIODevice::ReadOnly))
        decoded = decodeJobs(file.readAll());
    else
        decoded.unusable = file.errorString();
    file.close();
    if (decoded.unusable.isEmpty()) {
        loaded.jobs = decoded.jobs;
        for (const QString &line : std::as_const(decoded.skipped))
            loaded.problems.append(path + QStringLiteral(": ") + line);
        return loaded;
    }
    const QString aside = asideName(path, now);
    const QString outcome = QFile::rename(path, aside) ? QStringLiteral("set aside as ") + aside
                                                       : QStringLiteral("could not be set aside");
    loaded.problems.append(path + QStringLiteral(": ") + decoded.unusable + QStringLiteral("; ") + outcome
                           + QStringLiteral("; starting with no kept jobs"));
    return loaded;
}
