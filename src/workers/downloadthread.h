#pragma once
#include "workers/progresshook.h"
#include "workers/runstate.h"
#include <QString>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Carries out one download attempt for one row on a thread of its own.
class Download : public QThread {
    Q_OBJECT
public:
    // options: {"url": address, "rowcount": row}, and "playlist_items" for
    // an entry reached through its list; values: the FormatChoice.
    Download(const QVariantMap &options, const QVariantList &values, const QString &outmlp,
             bool retry, int offset);

    static QString format_bytes(std::optional<double> value);

    void download();
    QVariantMap downloadOption(const std::optional<QString> &proxyPort, bool thumbnail, bool subtitles) const;
    // Called by the engine on this worker's thread, without the interpreter
    // lock: it may hold the thread here for as long as the row is paused.
    // Once stopped it throws DownloadStopped, which ends the engine's download.
    void hook(const ProgressRecord &record);

    QString getStart1() const;
    void setStart1True();
    void setStart1False();
    // Ends the attempt at the engine's next progress call, paused or not:
    // the engine drops its transfer, the thread ends, and no failure is
    // reported. Called on the GUI thread.
    void stop();
    int getfffff() const;
    void setfffff();

signals:
    void add_update_list_signal(QVariantList values);
    void thumbnails_signal(QVariantList values);
    // The attempt returned without error: the row number; when file
    // preferences applied, also the final file and its size in bytes.
    void download_finished_signal(QVariantList values);

protected:
    void run() override;

private:
    bool attempt();
    void reportFailure();

    QString m_outmlp;
    QVariantList m_values;
    QString m_url;
    int m_localRowcount = 0;
    QVariant m_duration;
    QString m_downloadVideoOrAudio;
    QString m_audioext;
    QString m_downloadThumnail;
    QString m_downloadSubtitles;
    int m_fffff = 0;
    RunState m_start1;
    QVariant m_percent = 0;
    QString m_speed;
    QString m_bytes;
    HookContext m_hookContext;
    QString m_failureMessage; // the engine's, for the failure report
    QString m_playlistItems;
    QString m_finalFile;
};
