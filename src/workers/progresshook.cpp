#include "workers/progresshook.h"
#include "workers/sizetext.h"
#include <cmath>

namespace {
QString baseName(const QString &path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// A total of zero is as good as none: it cannot give a percent. So is an
// estimate that the bytes so far have already reached: it says nothing of the
// rest. Engines raise their estimate to the bytes received (or leave it behind
// them) whenever a transfer without lengths outgrows it, and a percent from it
// would read 100 in mid-stream and complete the row before the audio arrived.
std::optional<double> usableTotal(const ProgressRecord &record)
{
    if (record.total_bytes && *record.total_bytes > 0)
        return record.total_bytes;
    if (record.total_bytes_estimate && *record.total_bytes_estimate > 0
        && !(record.downloaded_bytes && *record.downloaded_bytes >= *record.total_bytes_estimate))
        return record.total_bytes_estimate;
    return std::nullopt;
}

int wholePercent(double downloaded, double total)
{
    // Quotient first, then times 100: 29 of 100 gives 28, as the engine's own
    // arithmetic would.
    const double percent = std::trunc(downloaded / total * 100.0);
    if (!std::isfinite(percent))
        return 0;
    return static_cast<int>(std::min(percent, 1e9));
}

QString extensionOf(const QString &base)
{
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : base.mid(dot + 1);
}
} // namespace

std::optional<QString> titleFromFileName(const QString &path)
{
    QString stem = baseName(path);
    const int dot = stem.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        stem.truncate(dot);
    const int first = stem.indexOf(QLatin1Char('_'));
    if (first < 0)
        return std::nullopt;
    const int second = stem.indexOf(QLatin1Char('_'), first + 1);
    return second < 0 ? stem.mid(first + 1) : stem.mid(first + 1, second - first - 1);
}

std::optional<QVariantList> makeProgressReport(const ProgressRecord &record, const HookContext &ctx,
                                               QVariant *percentOut)
{
    // A stream found complete on disk (a retry after a failed merge) is
    // reported as finished with its size and no byte count: it is complete.
    const bool finished = record.status == QLatin1String("finished")
                          && (record.total_bytes || record.total_bytes_estimate);
    if ((!record.downloaded_bytes && !finished) || !record.media)
        return std::nullopt;

    const std::optional<double> total = usableTotal(record);
    int percent = 100;
    if (!finished)
        percent = total ? wholePercent(*record.downloaded_bytes, *total)
                        : (record.filename == ctx.lastFile ? ctx.lastPercent : 0);
    if (percentOut)
        *percentOut = percent;

    const QString path = record.filename.value_or(QString());
    const bool video = ctx.mode == QLatin1String("0");
    QVariant shown = percent;
    if (video && extensionOf(baseName(path)) == QLatin1String("m4a"))
        shown = percent / 10.0;

    // Without a title in the file name the row keeps what it showed before
    // the first report: the page address.
    const QString title = titleFromFileName(path).value_or(ctx.values.value(2).toString());

    return QVariantList{ctx.row,
                        title,
                        ctx.values.value(4),
                        QString(),
                        format_speed(record.speed),
                        shown,
                        record.status,
                        ctx.mode == QLatin1String("1") ? ctx.audioext : QStringLiteral("mp4"),
                        ctx.duration};
}
