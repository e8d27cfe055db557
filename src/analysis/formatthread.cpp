#include "analysis/formatthread.h"

#include "analysis/analysisrules.h"
#include "analysis/proxyport.h"
#include "engine/mediaengine.h"
#include "lists/listsettings.h"
#include "platform/signinsetting.h"
#include <QDir>

FormatThread::FormatThread(const QString &url, int row) : m_url(url), m_row(row)
{
    // Queued delivery copies the records inside the list; their types must
    // be known to the meta-type system before the first report.
    static const bool registered = [] {
        qRegisterMetaType<MediaInfo>();
        qRegisterMetaType<EngineInstance>();
        qRegisterMetaType<ListBatch>();
        return true;
    }();
    Q_UNUSED(registered);
}

FormatThread *FormatThread::forEntry(const QString &url, int index, int row)
{
    auto *worker = new FormatThread(url, row);
    worker->m_isEntry = true;
    worker->m_entryIndex = index;
    return worker;
}

void FormatThread::run()
{
    formatDownload();
}

void FormatThread::formatDownload()
{
    QVariantMap settings = analysisSettings(read_proxy_port());
    SignInSetting::read().addTo(settings, QDir::homePath());
    if (!m_isEntry) {
        // Entries of a pasted list stay unresolved until their turn comes.
        settings.insert(QStringLiteral("extract_flat"), QStringLiteral("in_playlist"));
        settings.insert(QStringLiteral("lazy_playlist"), true);
    } else if (m_entryIndex > 0) {
        settings.insert(QStringLiteral("playlist_items"), QString::number(m_entryIndex));
    }
    MediaInfo info;
    EngineInstance instance;
    {
        // Every analysis has an engine of its own; its Python side ends here,
        // on this thread, so only plain data goes on to the GUI thread.
        MediaEngine engine(settings);
        EngineFailure failure;
        bool isList = false;
        const bool read = m_isEntry ? engine.extract(m_url, &info, &failure)
                                    : readPasted(engine, &isList, &info, &failure);
        // Every kind of failure, not only the engine's four, takes the
        // failure form: otherwise the row would stay "Analyzing..." for ever.
        if (!read)
            return fail(failure.message);
        if (isList)
            return;
        instance = engine.instance();
    }
    const ResolutionOf resolutionOf = [&instance](const MediaFormat &f) { return instance.resolution(f); };
    // A pasted address must offer video; a list's entry may be audio alone.
    if (!(m_isEntry ? hasUsableListFormat(info, resolutionOf) : hasUsableVideoFormat(info, resolutionOf)))
        return fail(m_isEntry ? QStringLiteral("the entry offers no format the program can download")
                              : QStringLiteral("the page offers no video format the program can download"));
    emit formatThread_signal({QVariant::fromValue(info), m_url, m_row, QVariant::fromValue(instance)});
}

bool FormatThread::readPasted(MediaEngine &engine, bool *isList, MediaInfo *info, EngineFailure *failure)
{
    const ListSettings lists = ListSettings::read();
    const auto handOver = [this](const ListBatch &batch) {
        if (m_stop)
            return false;
        emit formatThread_list({m_row, QVariant::fromValue(batch)});
        return !m_stop.load();
    };
    return engine.readList(m_url, lists.maxEntries, lists.requestSleep, handOver, isList, info, failure);
}

void FormatThread::fail(const QString &message)
{
    // The engine's message rides at the end, for the row's tooltip.
    emit formatThread_exception({QStringLiteral("error"), m_row, message});
}
