#include "workers/downloadthread.h"
#include "analysis/proxyport.h"
#include "engine/mediaengine.h"
#include "platform/signinsetting.h"
#include "prefs/preferences.h"
#include <QDir>
#include <QFileInfo>
#include "workers/downloadoptions.h"
#include "workers/sizetext.h"
#include <cstdio>
#include <exception>

Download::Download(const QVariantMap &options, const QVariantList &values, const QString &outmlp,
                   bool retry, int offset)
    : m_outmlp(outmlp), m_values(values), m_url(options.value(QStringLiteral("url")).toString()),
      m_localRowcount(options.value(QStringLiteral("rowcount")).toInt()), m_duration(values.value(3)),
      m_downloadVideoOrAudio(values.value(9).toString()), m_audioext(values.value(10).toString()),
      m_downloadThumnail(values.value(11).toString()), m_downloadSubtitles(values.value(12).toString()),
      m_fffff(retry ? offset : 0), m_playlistItems(options.value(QStringLiteral("playlist_items")).toString())
{
    m_hookContext.row = m_localRowcount;
    m_hookContext.values = m_values;
    m_hookContext.mode = m_downloadVideoOrAudio;
    m_hookContext.audioext = m_audioext;
    m_hookContext.duration = m_duration;
}

namespace {
bool holdsVideo(const MediaInfo &info, const QString &formatId)
{
    for (const MediaFormat &f : info.formats.value_or(QList<MediaFormat>())) {
        if (f.format_id == formatId)
            return f.resolution != QLatin1String("audio only");
    }
    return false;
}
} // namespace

QString Download::format_bytes(std::optional<double> value) { return ::format_bytes(value); }

void Download::run() { download(); }

void Download::download()
{
    // Whatever goes wrong, the row must learn that this attempt is over, or
    // it would wait for ever with its spinner turning.
    bool ok = false;
    try {
        ok = attempt();
    } catch (const std::exception &error) {
        std::fprintf(stdout, "download of row %d: %s\n", m_localRowcount, error.what());
        m_failureMessage = QString::fromUtf8(error.what());
    } catch (...) {
        std::fprintf(stdout, "download of row %d: unknown failure\n", m_localRowcount);
        m_failureMessage = QStringLiteral("unknown failure");
    }
    // The engine may report nothing that completes the row (a retry that
    // finds everything on disk, a last record below its estimate), so an
    // attempt that returns without error says so itself.
    // A download stopped on purpose is no failure to show: its row is gone.
    if (ok && !m_finalFile.isEmpty())
        emit download_finished_signal({m_localRowcount, m_finalFile, QFileInfo(m_finalFile).size()});
    else if (ok)
        emit download_finished_signal({m_localRowcount});
    else if (!m_start1.stopped())
        reportFailure();
}

bool Download::attempt()
{
    const std::optional<QString> port = read_proxy_port();
    QVariantMap settings = downloadOption(port, m_downloadThumnail == QLatin1String("1"),
                                          m_downloadSubtitles == QLatin1String("1"));
    SignInSetting::read().addTo(settings, QDir::homePath());
    // Read for every attempt: a changed preference serves the next one.
    Preferences::read().addTo(settings, m_downloadVideoOrAudio == QLatin1String("0"), m_audioext,
                              m_downloadThumnail == QLatin1String("1"), m_downloadSubtitles == QLatin1String("1"));
    // An entry that only its list reaches: the list's page, that one entry of it.
    if (!m_playlistItems.isEmpty())
        settings.insert(QStringLiteral("playlist_items"), m_playlistItems);
    MediaEngine engine(settings);
    engine.clearCache();
    engine.setProgressCallback([this](const ProgressRecord &record) { hook(record); });

    MediaInfo info;
    EngineFailure failure;
    // The engine traces its own failures.
    if (!engine.extract(m_url, &info, &failure)) {
        m_failureMessage = failure.message;
        return false;
    }
    // Audio asked of a file that holds video too (a list's entry with no
    // audio alone): the engine takes the audio out once it has the file.
    if (m_downloadVideoOrAudio == QLatin1String("1") && holdsVideo(info, m_values.value(1).toString())
        && !engine.takeAudioOut(&failure)) {
        m_failureMessage = failure.message;
        return false;
    }
    // A record without a thumbnail is no failure: there is just nothing to show.
    if (info.thumbnail && !info.thumbnail->isEmpty())
        emit thumbnails_signal({m_localRowcount, *info.thumbnail});
    const bool done = engine.download(&failure);
    m_failureMessage = failure.message;
    // What the file preferences made of the download, for the row.
    if (done && settings.contains(QStringLiteral("quillow_files")))
        m_finalFile = engine.finalFile();
    return done;
}

void Download::reportFailure()
{
    // The engine's message rides at the end, for the row's tooltip.
    emit add_update_list_signal({m_localRowcount, QStringLiteral("exception"), m_failureMessage});
}

QVariantMap Download::downloadOption(const std::optional<QString> &proxyPort, bool thumbnail, bool subtitles) const
{
    return buildDownloadSettings(m_values, m_outmlp, m_downloadVideoOrAudio, proxyPort, thumbnail, subtitles);
}

void Download::hook(const ProgressRecord &record)
{
    if (m_start1.stopped())
        throw DownloadStopped();
    m_hookContext.lastPercent = m_percent.toInt();
    if (const std::optional<QVariantList> report = makeProgressReport(record, m_hookContext, &m_percent)) {
        m_speed = report->value(4).toString();
        m_bytes = report->value(2).toString();
        m_hookContext.lastFile = record.filename;
        emit add_update_list_signal(*report);
    }
    if (!m_start1.waitWhilePaused())
        throw DownloadStopped();
}

QString Download::getStart1() const { return m_start1.get(); }
void Download::setStart1True() { m_start1.setTrue(); }
void Download::setStart1False() { m_start1.setFalse(); }
void Download::stop() { m_start1.stop(); }
int Download::getfffff() const { return m_fffff; }
void Download::setfffff() { m_fffff = 100; }
