#include "workers/imagethread.h"

ImageThread::ImageThread(const QString &url, int localrow) : m_url(url), m_localrow(localrow) {}
void ImageThread::run() { imageDownload(); }
void ImageThread::imageDownload() {}
