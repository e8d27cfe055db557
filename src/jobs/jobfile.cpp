/*
 * Turns the rows of kept jobs into compact JSON and back, and loads them so that damage costs as
 * little as it can. loadJobFile() reads through readBounded(), passes the bytes to decodeJobs(),
 * and then takes the jobs or moves the file out of the way under a name from asideName(). A file
 * with some bad records still gives its good ones. removeOldBadFiles() then trims the set-asides,
 * and relies on the name pattern that asideName() makes.
 */
#include "jobs/jobfile.h"
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <limits>
#include <utility>
#include <vector>

namespace {
// A name beside the bad file that no earlier set-aside holds.
QString asideName(const QString &path, const QDateTime &now)
{
    const QString base =
        path + QStringLiteral(".bad-") + QLocale::c().toString(now, QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // Two set-asides within one second share a stamp, so the later one gets "-2", the next "-3".
    // The count starts at 2 because ageKey() takes a name without a number as 1.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Orders "<file>.bad-<yyyyMMdd-HHmmss>[-<n>]" by time, then by n.
QString ageKey(const QString &suffix)
{
    // The stamp is 15 characters, and the dash after it is skipped. The number is padded to ten
    // digits because the keys are compared as text: unpadded, "-10" would sort before "-2".
    const QString stamp = suffix.left(15);
    const QString number = suffix.mid(16);
    return stamp + QStringLiteral("-%1").arg(number.isEmpty() ? 1 : number.toInt(), 10, 10, QLatin1Char('0'));
}

// Keeps the newest set-aside files only, so that a file that goes bad at
// every start does not fill the disk with copies.
void removeOldBadFiles(const QString &path)
{
    // At most nine digits, so that toInt() in ageKey() cannot overflow. A name that does not fit
    // the pattern is left alone.
    static const QRegularExpression ours(QStringLiteral("^\\d{8}-\\d{6}(-\\d{1,9})?$"));
    const QFileInfo file(path);
    QDir folder = file.absoluteDir();
    const QString prefix = file.fileName() + QStringLiteral(".bad-");
    QMap<QString, QString> byAge;
    // A folder or a pipe may have been set aside too, so more than plain files is listed; Hidden
    // matters when the file's own name starts with a dot.
    const QStringList names = folder.entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString suffix = name.mid(prefix.size());
        if (ours.match(suffix).hasMatch())
            byAge.insert(ageKey(suffix), name);
    }
    while (byAge.size() > kKeptBadFiles) {
        // The entry leaves the map whether or not the removal works, so the loop ends even when
        // the disk refuses.
        const QString oldest = byAge.take(byAge.firstKey());
        if (!folder.remove(oldest))
            QDir(folder.filePath(oldest)).removeRecursively(); // a folder set aside
    }
}

// What the file holds, or why it cannot be taken; never blocks on a pipe and
// never reads more than the cap.
QByteArray readBounded(const QString &path, QString *unusable)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *unusable = QStringLiteral("not a regular file");
        return QByteArray();
    }
    if (info.size() > kLargestJobFile) {
        *unusable = QStringLiteral("larger than %1 bytes").arg(kLargestJobFile);
        return QByteArray();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *unusable = file.errorString();
        return QByteArray();
    }
    // One byte past the cap is asked for, so that a file that grew after the size check is still
    // found too large.
    const QByteArray bytes = file.read(kLargestJobFile + 1);
    if (bytes.size() > kLargestJobFile)
        *unusable = QStringLiteral("larger than %1 bytes").arg(kLargestJobFile);
    return bytes;
}
} // namespace

QByteArray encodeJobs(const QList<KeptJob> &jobs)
{
    return encodeJobsWithin(jobs, std::numeric_limits<qint64>::max()).bytes;
}

// The records are encoded one by one, so that what fits is known before the
// file is put together: {"version":1,"jobs":[record,record,...]}.
BoundedJobs encodeJobsWithin(const QList<KeptJob> &jobs, qint64 bound)
{
    const QByteArray head = "{\"version\":" + QByteArray::number(kJobFileVersion) + ",\"jobs\":[";
    const QByteArray tail = "]}";
    std::vector<QByteArray> records;
    records.reserve(size_t(jobs.size()));
    std::vector<int> waiting, started; // the order in which rows are left out
    qint64 size = head.size() + tail.size();
    for (int i = 0; i < jobs.size(); ++i) {
        records.push_back(QJsonDocument(keptJobToJson(jobs.at(i))).toJson(QJsonDocument::Compact));
        // Counts the comma before each record but the first: records of 10, 20 and 30 bytes add
        // 62.
        size += records.back().size() + (i > 0 ? 1 : 0);
        (jobs.at(i).state == KeptJob::State::Waiting ? waiting : started).push_back(i);
    }
    BoundedJobs bounded;
    std::vector<bool> kept(records.size(), true);
    int keptCount = int(records.size());
    const auto leaveOut = [&](std::vector<int> &rows, int &count) {
        while (size > bound && !rows.empty()) {
            const int row = rows.back();
            rows.pop_back();
            kept[size_t(row)] = false;
            // A dropped record takes one comma with it, unless it was the last one left: from 62,
            // dropping the 30 leaves 31, dropping the 20 leaves 10, dropping the 10 leaves 0.
            size -= records[size_t(row)].size() + (--keptCount > 0 ? 1 : 0);
            ++count;
        }
    };
    leaveOut(waiting, bounded.waitingLeftOut);
    leaveOut(started, bounded.startedLeftOut);
    bounded.bytes.reserve(int(size));
    bounded.bytes += head;
    bool first = true;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!kept[i])
            continue;
        if (!first)
            bounded.bytes += ',';
        bounded.bytes += records[i];
        first = false;
    }
    bounded.bytes += tail;
    return bounded;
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
    // Compared as a double, so that a version of 1.5 is refused rather than cut down to 1.
    if (version.toDouble() != kJobFileVersion) {
        decoded.unusable = QStringLiteral("format version %1, this program reads %2")
                               .arg(version.toDouble())
                               .arg(kJobFileVersion);
        return decoded;
    }
    const QJsonArray records = root.value(QStringLiteral("jobs")).toArray();
    for (int i = 0; i < records.size(); ++i) {
        // This text stands for a record that is no object. A bad record does not end the loop, so
        // the good ones after it are still read.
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
    const QFileInfo info(path);
    // A symbolic link whose target is gone fails exists() as well, but it is not a missing file:
    // it goes on, is refused by readBounded() and is set aside.
    if (!info.exists() && !info.isSymLink())
        return loaded;
    QString unusable;
    const QByteArray bytes = readBounded(path, &unusable);
    const DecodedJobs decoded = unusable.isEmpty() ? decodeJobs(bytes) : DecodedJobs();
    if (unusable.isEmpty())
        unusable = decoded.unusable;
    if (unusable.isEmpty()) {
        loaded.jobs = decoded.jobs;
        for (const QString &line : std::as_const(decoded.skipped))
            loaded.problems.append(path + QStringLiteral(": ") + line);
        if (!decoded.skipped.isEmpty()) {
            // The next write leaves the skipped records out for good.
            const QString copy = asideName(path, now);
            // Copied, not renamed, so that the file with its good records stays in place. The
            // outcome joins the last skipped record's line, which is there because skipped is not
            // empty.
            loaded.problems.last() += QFile::copy(path, copy) ? QStringLiteral("; the whole file is kept as ") + copy
                                                              : QStringLiteral("; the whole file could not be copied");
            removeOldBadFiles(path);
        }
        return loaded;
    }
    const QString aside = asideName(path, now);
    const QString outcome = QFile::rename(path, aside) ? QStringLiteral("set aside as ") + aside
                                                       : QStringLiteral("could not be set aside");
    // Done after the rename, so that the file just set aside counts among those kept.
    removeOldBadFiles(path);
    loaded.problems.append(path + QStringLiteral(": ") + unusable + QStringLiteral("; ") + outcome
                           + QStringLiteral("; starting with no kept jobs"));
    return loaded;
}
