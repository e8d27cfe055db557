/*
 * Runs ffprobe on a media file and turns its plain text answer into values a test can compare.
 * Both functions wait for the program to end, and give an empty list or 0 when it fails or takes
 * longer than 30 seconds.
 */
#include "support/mediaprobe.h"
#include <QProcess>

QStringList streamKinds(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_type"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return {};
    // One line stands for one stream and repeats are kept, so the size of the list is also the
    // number of streams.
    QStringList kinds = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &kind : kinds)
        kind = kind.trimmed();
    kinds.sort();
    return kinds;
}

int videoHeight(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=height"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return 0;
    // toInt gives 0 for empty output, so a file without video gives the same answer as a failed
    // run.
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toInt();
}
