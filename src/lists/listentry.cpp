#include "lists/listentry.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
std::optional<double> finiteNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

ListEntry entryFrom(const QJsonObject &o)
{
    ListEntry entry;
    entry.index = o.value(QLatin1String("index")).toInt();
    entry.url = o.value(QLatin1String("url")).toString();
    entry.title = o.value(QLatin1String("title")).toString();
    entry.duration = finiteNumber(o.value(QLatin1String("duration")));
    entry.archiveId = o.value(QLatin1String("archive")).toString();
    return entry;
}
} // namespace

ListBatch listBatchFromJson(const QByteArray &json)
{
    ListBatch batch;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (o.contains(QLatin1String("title"))) {
        batch.isHeader = true;
        batch.title = o.value(QLatin1String("title")).toString();
        if (const std::optional<double> count = finiteNumber(o.value(QLatin1String("count"))))
            batch.count = int(std::min(*count, 1e9));
        return batch;
    }
    const QJsonArray entries = o.value(QLatin1String("entries")).toArray();
    batch.entries.reserve(entries.size());
    for (const QJsonValue &value : entries)
        batch.entries.append(entryFrom(value.toObject()));
    batch.done = o.value(QLatin1String("done")).toBool();
    batch.truncated = o.value(QLatin1String("truncated")).toBool();
    batch.note = o.value(QLatin1String("note")).toString();
    return batch;
}
