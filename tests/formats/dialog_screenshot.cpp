// Opens the format dialog for a real analysis of our test site's DASH page
// and keeps it on screen for a few seconds, so that a screenshot can be taken.
// Usage: dialog_screenshot READY_FILE [--example]
// READY_FILE is created once the dialog has been painted. With --example the
// dialog shows a fixed record of eight formats instead, without the engine.
// Ends by itself.
#include "analysis/formatthread.h"
#include "engine/mediaengine.h"
#include "formats/dialogfixtures.h"
#include "formats/formatdialog.h"
#include "support/testsite.h"
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {
const int kGiveUpMs = 120000;
const int kPaintedMs = 1500;
const int kShownMs = 8000;

void markReady(const QString &path)
{
    QFile ready(path);
    if (ready.open(QIODevice::WriteOnly))
        ready.write("shown\n");
    std::printf("dialog shown\n");
    std::fflush(stdout);
}
} // namespace

void showDialog(QApplication &app, const QVariantList &values, const QString &readyFile)
{
    auto *dialog = new FormatDialog(values.value(0).value<MediaInfo>(), values.value(1).toString(),
                                    values.value(2).toInt(), values.value(3).value<EngineInstance>());
    dialog->setMouseTracking(true);
    dialog->show();
    QTimer::singleShot(kPaintedMs, &app, [readyFile] { markReady(readyFile); });
    QTimer::singleShot(kShownMs, &app, &QApplication::quit);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(images);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog_screenshot READY_FILE\n");
        return 2;
    }
    const QString readyFile = QString::fromLocal8Bit(argv[1]);
    if (argc > 2 && QByteArray(argv[2]) == "--example") {
        showDialog(app, fixtures::successForm(fixtures::webmHeightsWithM4a(), QStringLiteral("http://127.0.0.1/"), 1),
                   readyFile);
        return app.exec();
    }
    MediaEngine::startInterpreter();
    MediaEngine::warmUpAsync();
    TestSite site;
    if (!site.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(site.errorText()));
        return 2;
    }

    auto *worker = new FormatThread(site.url(QStringLiteral("/dash.html")), 1);
    QObject::connect(
        worker, &FormatThread::formatThread_signal, &app,
        [&](QVariantList values) { showDialog(app, values, readyFile); },
        Qt::QueuedConnection);
    QObject::connect(
        worker, &FormatThread::formatThread_exception, &app,
        [&app] {
            std::fprintf(stderr, "analysis of the DASH page failed\n");
            app.exit(1);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(kGiveUpMs, &app, [&app] {
        std::fprintf(stderr, "no analysis result in time\n");
        app.exit(3);
    });
    worker->start();
    const int rc = app.exec();
    worker->wait();
    delete worker;
    return rc;
}
