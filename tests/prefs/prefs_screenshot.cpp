// Shows the preferences dialog on its Files page, with what the engine in
// use says it can do, for a few seconds, so that a screenshot can be taken.
// Usage: prefs_screenshot READY_FILE
// READY_FILE is created once the dialog has been painted with the engine's
// answer. Ends by itself.
#include "engine/mediaengine.h"
#include "prefs/preferencesdialog.h"
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

namespace {
const int kGiveUpMs = 60000;
const int kPaintedMs = 1000;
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(images);
    if (argc < 2) {
        std::fprintf(stderr, "usage: prefs_screenshot READY_FILE\n");
        return 2;
    }
    const QString readyFile = QString::fromLocal8Bit(argv[1]);
    MediaEngine::startInBackground();
    auto *dialog = new PreferencesDialog;
    dialog->groups->setCurrentIndex(2);
    dialog->show();
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &app, [=, &app] {
        if (dialog->engineInUse->text().endsWith(QChar(0x2026)))
            return; // still asking
        poll->stop();
        std::printf("%s\n", qPrintable(dialog->engineInUse->text()));
        QTimer::singleShot(kPaintedMs, &app, [readyFile] { markReady(readyFile); });
        QTimer::singleShot(kShownMs, &app, &QApplication::quit);
    });
    poll->start(100);
    QTimer::singleShot(kGiveUpMs, &app, [&app] {
        std::fprintf(stderr, "the engine never answered\n");
        app.exit(3);
    });
    const int rc = app.exec();
    delete dialog;
    return rc;
}
