#pragma once
#include <QString>
#include <QThread>
#include <QVariantList>

// Asks the media engine what one address offers, without downloading.
class FormatThread : public QThread {
    Q_OBJECT
public:
    FormatThread(const QString &url, int row);
    void formatDownload();

signals:
    void formatThread_signal(QVariantList values);    // [MediaInfo, url, row, EngineInstance]
    void formatThread_exception(QVariantList values); // ["error", row, engine's message]

protected:
    void run() override;

private:
    void fail(const QString &message);

    const QString m_url;
    const int m_row;
};
