// Thumbnails: starting a fetch and showing its picture.
#include "app/window.h"
#include "workers/imagethread.h"
#include <QImage>
#include <QLabel>
#include <QPixmap>

void Window::image_url(QVariantList values)
{
    if (values.size() < 2)
        return;
    const int row = values.at(0).toInt();
    m_thumbnailAddresses.insert(row, values.at(1).toString());
    const QString key = QStringLiteral("thread_pool_image") + QString::number(row);
    // An older fetch of the row that is still under way must not put its
    // picture over the newer one, nor keep its thread waiting.
    if (auto *previous = workerAt<ImageThread>(key)) {
        disconnect(previous, nullptr, this, nullptr);
        previous->quit();
    }
    auto *worker = new ImageThread(values.at(1).toString(), row);
    if (row >= 1 && row <= imageList.size())
        worker->setLabelSize(imageList.at(row - 1)->size(), imageList.at(row - 1)->devicePixelRatioF());
    storeWorker(key, worker);
    connect(worker, &ImageThread::imageThread_signal, this, &Window::getImage, Qt::QueuedConnection);
    // A fetch that hangs must not outlive the window's interest in it.
    connect(this, &QObject::destroyed, worker, &QThread::quit, Qt::DirectConnection);
    worker->start();
}

void Window::getImage(QVariantList values)
{
    if (values.size() < 2)
        return;
    const int row = values.at(1).toInt();
    if (row < 1 || row > imageList.size())
        return;
    QLabel *thumb = imageList.at(row - 1);
    thumb->setScaledContents(true);
    // Decoded by the fetcher at the label's size: a full-size picture would
    // cost megabytes per row.
    thumb->setPixmap(QPixmap::fromImage(values.at(0).value<QImage>()));
}
