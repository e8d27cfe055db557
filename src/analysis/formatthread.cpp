#include "analysis/formatthread.h"

FormatThread::FormatThread(const QString &url, int row) : m_url(url), m_row(row) {}

void FormatThread::run() { formatDownload(); }

void FormatThread::formatDownload()
{
    emit formatThread_exception({QStringLiteral("error"), m_row});
}
