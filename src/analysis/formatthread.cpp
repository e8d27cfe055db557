#include "analysis/formatthread.h"

#include "analysis/analysisrules.h"
#include "analysis/proxyport.h"
#include "engine/mediaengine.h"
#include "platform/signinsetting.h"
#include <QDir>

FormatThread::FormatThread(const QString &url, int row) : m_url(url), m_row(row)
{
    // Queued delivery copies the records inside the list; their types must
    // be known to the meta-type system before the first report.
    static const bool registered = [] {
        qRegisterMetaType<MediaInfo>();
        qRegisterMetaType<EngineInstance>();
        return true;
    }();
    Q_UNUSED(registered);
}

void FormatThread::run()
{
    formatDownload();
}

void FormatThread::formatDownload()
{
    QVariantMap settings = analysisSettings(read_proxy_port());
    SignInSetting::read().addTo(settings, QDir::homePath());
    MediaInfo info;
    EngineInstance instance;
    {
        // Every analysis has an engine of its own; its Python side ends here,
        // on this thread, so only plain data goes on to the GUI thread.
        MediaEngine engine(settings);
        EngineFailure failure;
        // Every kind of failure, not only the engine's four, takes the
        // failure form: otherwise the row would stay "Analyzing..." for ever.
        if (!engine.extract(m_url, &info, &failure))
            return fail(failure.message);
        instance = engine.instance();
    }
    const ResolutionOf resolutionOf = [&instance](const MediaFormat &f) { return instance.resolution(f); };
    if (!hasUsableVideoFormat(info, resolutionOf))
        return fail(QStringLiteral("the page offers no video format the program can download"));
    emit formatThread_signal({QVariant::fromValue(info), m_url, m_row, QVariant::fromValue(instance)});
}

void FormatThread::fail(const QString &message)
{
    // The engine's message rides at the end, for the row's tooltip.
    emit formatThread_exception({QStringLiteral("error"), m_row, message});
}
