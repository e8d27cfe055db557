#include "workers/downloadthread.h"
#include "workers/sizetext.h"

Download::Download(const QVariantMap &options, const QVariantList &values, const QString &outmlp,
                   bool retry, int offset)
    : m_outmlp(outmlp), m_values(values), m_url(options.value(QStringLiteral("url")).toString()),
      m_localRowcount(options.value(QStringLiteral("rowcount")).toInt()), m_fffff(retry ? offset : 0)
{
}

QString Download::format_bytes(std::optional<double> value) { return ::format_bytes(value); }
void Download::run() { download(); }
void Download::download() { emit add_update_list_signal({m_localRowcount, QStringLiteral("exception")}); }
QVariantMap Download::downloadOption(const std::optional<QString> &, bool, bool) const { return {}; }
void Download::hook(const ProgressRecord &) {}
QString Download::getStart1() const { return m_start1.get(); }
void Download::setStart1True() { m_start1.setTrue(); }
void Download::setStart1False() { m_start1.setFalse(); }
int Download::getfffff() const { return m_fffff; }
void Download::setfffff() { m_fffff = 100; }
