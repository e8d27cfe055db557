#include "lists/listentry.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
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
    entry.group = o.value(QLatin1String("group")).toString();
    entry.source = o.value(QLatin1String("source")).toString();
    entry.place = std::max(0, o.value(QLatin1String("place")).toInt());
    return entry;
}

std::optional<int> countFrom(const QJsonValue &value)
{
    const std::optional<double> count = finiteNumber(value);
    if (!count || *count < 0)
        return std::nullopt;
    return int(std::min(*count, 1e9));
}
} // namespace

ListBatch listBatchFromJson(const QByteArray &json)
{
    ListBatch batch;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (o.contains(QLatin1String("title"))) {
        batch.isHeader = true;
        batch.title = o.value(QLatin1String("title")).toString();
        batch.count = countFrom(o.value(QLatin1String("count")));
        return batch;
    }
    batch.countChanged = o.contains(QLatin1String("count"));
    batch.count = countFrom(o.value(QLatin1String("count")));
    const QJsonArray entries = o.value(QLatin1String("entries")).toArray();
    batch.entries.reserve(entries.size());
    for (const QJsonValue &value : entries)
        batch.entries.append(entryFrom(value.toObject()));
    batch.done = o.value(QLatin1String("done")).toBool();
    batch.truncated = o.value(QLatin1String("truncated")).toBool();
    batch.note = o.value(QLatin1String("note")).toString();
    return batch;
}
