// Thumbnails: the cost of the size check before decoding, and the time from
// starting a fetcher to its body arriving on the GUI thread (our test site).
// Prints figures, asserts nothing.
#include "support/testsite.h"
#include "workers/imagethread.h"
#include "workers/safeimage.h"
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Red grows with x and green with y, while x ^ y gives blue fine detail, so the decoder has more
// to do than for a flat colour. At x = 640 of 1280 red is 640 * 255 / 1280 = 127.
QByteArray jpeg(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format must be named, as a buffer has no file suffix to tell it from.
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// `runs` must be at least 1, since the middle element is read without a check. Each run is timed
// by itself, so a few slow ones don't move the result; for 50 runs it is index 25, the upper of
// the two middle values.
template <typename F> double medianMicros(int runs, F &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One fetch, from start to the report on this thread; negative when none came.
double fetchMillis(const QString &address)
{
    ImageThread worker(address, 1);
    QEventLoop loop;
    bool arrived = false;
    QObject::connect(&worker, &ImageThread::imageThread_signal, &loop, [&] { arrived = true; loop.quit(); },
                     Qt::QueuedConnection);
    // A fetch that ends without a report ends the wait here instead of after 30 s. A report sent
    // before the thread's end is queued first, so `arrived` is set by then.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    worker.start();
    loop.exec();
    // Read before wait(), so the thread's winding down isn't counted.
    const double ms = timer.nsecsElapsed() / 1e6;
    // A QThread must not be destroyed while it runs, and this one is on the stack.
    worker.wait(30000);
    return arrived ? ms : -1;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray hd = jpeg({1280, 720});
    const QByteArray small = jpeg({160, 90});
    std::printf("decode 1280x720 JPEG (%d bytes), median of 50:\n", int(hd.size()));
    std::printf("  QImage::fromData      %8.0f us\n", medianMicros(50, [&] { QImage::fromData(hd); }));
    std::printf("  decodeThumbnail       %8.0f us\n", medianMicros(50, [&] { decodeThumbnail(hd); }));
    std::printf("  decodeForLabel 90x90  %8.0f us\n", medianMicros(50, [&] { decodeForLabel(hd, {90, 90}, 1.0); }));
    // The same 90 x 90 label at a device pixel ratio of 2.0, hence 180 x 180 in the printed name.
    std::printf("  decodeForLabel 180x180%8.0f us\n", medianMicros(50, [&] { decodeForLabel(hd, {90, 90}, 2.0); }));
    std::printf("decode 160x90 JPEG (%d bytes), median of 200:\n", int(small.size()));
    std::printf("  QImage::fromData      %8.1f us\n", medianMicros(200, [&] { QImage::fromData(small); }));
    std::printf("  decodeThumbnail       %8.1f us\n", medianMicros(200, [&] { decodeThumbnail(small); }));

    TestSite site;
    if (!site.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(site.errorText()));
        return 2;
    }
    const QString address = site.url(QStringLiteral("/thumb.jpg"));
    std::vector<double> fetches;
    for (int i = 0; i < 15; ++i)
        fetches.push_back(fetchMillis(address));
    // Taken before the sort, which would put the fastest fetch in front. Afterwards index 7 of the
    // 15 is the median and back() the maximum.
    const double first = fetches.front();
    std::sort(fetches.begin(), fetches.end());
    std::printf("fetch %s to the GUI thread: first %.1f ms, median of 15 %.1f ms, max %.1f ms\n",
                qPrintable(address), first, fetches[fetches.size() / 2], fetches.back());
    return 0;
}
