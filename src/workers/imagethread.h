#pragma once
#include <QString>
#include <QThread>
#include <QVariantList>

// Fetches one thumbnail with a single GET, through the local proxy when there is one.
class ImageThread : public QThread {
    Q_OBJECT
public:
    ImageThread(const QString &url, int localrow);
    void imageDownload();

signals:
    void imageThread_signal(QVariantList values); // [body bytes, row]

protected:
    void run() override;

private:
    QString m_url;
    int m_localrow;
};
