#pragma once
#include <QString>
#include <QThread>
#include <QVariantList>
#include <atomic>

class MediaEngine;
struct EngineFailure;
struct MediaInfo;

// Asks the media engine what one address offers, without downloading. A
// pasted address may turn out to be a list: its entries are then reported
// in batches as the engine reads them. An entry of a list is analysed as
// the video it is, reached through the list when it has no address of its own.
class FormatThread : public QThread {
    Q_OBJECT
public:
    FormatThread(const QString &url, int row);
    // An entry of a list: `index` is its place there, 0 when `url` is the
    // entry's own address.
    static FormatThread *forEntry(const QString &url, int index, int row);
    void formatDownload();
    // Stops the reading of a list at its next entry; safe from any thread.
    void stopList() { m_stop = true; }

signals:
    void formatThread_signal(QVariantList values);    // [MediaInfo, url, row, EngineInstance]
    void formatThread_exception(QVariantList values); // ["error", row, engine's message]
    void formatThread_list(QVariantList values);      // [row, ListBatch]

protected:
    void run() override;

private:
    void fail(const QString &message);
    // A pasted address: a video, or a list whose entries go out in batches.
    bool readPasted(MediaEngine &engine, bool *isList, MediaInfo *info, EngineFailure *failure);

    const QString m_url;
    const int m_row;
    bool m_isEntry = false;
    int m_entryIndex = 0;
    std::atomic<bool> m_stop{false};
};
