#pragma once
#include "jobs/keptjob.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The file of kept jobs: a JSON object with the format's version and the
// records in row order.
//   {"version": 1, "jobs": [{...}, ...]}
// A later format gets a higher number; this program sets such a file aside
// rather than guess at it.
constexpr int kJobFileVersion = 1;

QByteArray encodeJobs(const QList<KeptJob> &jobs);

// The reader takes no larger file (far more than any list of jobs a user
// keeps; a larger file is not ours), and the writer writes none.
constexpr qint64 kLargestJobFile = 16 * 1024 * 1024;

struct BoundedJobs {
    QByteArray bytes;
    int waitingLeftOut = 0; // waiting rows that did not fit
    int startedLeftOut = 0; // other rows that did not fit
};
// The file for `jobs` in at most `bound` bytes, the rows in their order. When
// they do not all fit, waiting rows are left out first, from the last one
// up: a started row has files on disk that only it leads back to, a waiting
// one only an entry of its list. Started rows go, from the last, only when
// they alone pass the bound.
BoundedJobs encodeJobsWithin(const QList<KeptJob> &jobs, qint64 bound = kLargestJobFile);

struct DecodedJobs {
    QList<KeptJob> jobs;
    QStringList skipped; // one line per record left out, and why
    QString unusable;    // why the whole file cannot be read; empty when it can
};
DecodedJobs decodeJobs(const QByteArray &bytes);

struct LoadedJobs {
    QList<KeptJob> jobs;
    QStringList problems; // one line each, for standard error
};
// Set-aside files kept beside the file of jobs; older ones are removed.
constexpr int kKeptBadFiles = 5;

// Reads the file at `path`. A missing file is an empty list. A file that
// cannot be read, is of a newer format, is larger than kLargestJobFile or is
// no regular file (a pipe would block the start) is renamed to
// "<path>.bad-<time>" beside itself (so that nothing writes over it) and
// gives an empty list. When records are skipped, a copy of the whole file as
// it was is kept under such a name too, since the next write drops them.
LoadedJobs loadJobFile(const QString &path, const QDateTime &now = QDateTime::currentDateTime());
