// screenshots FOLDER: the main window after a paste, the format dialog with
// the example record, a list dialog and the sign-in dialog, each drawn on
// the screen and saved as FOLDER/NAME.png, for the Windows program's
// screenshots (packaging/windows/take_screenshots.sh). Needs no engine or
// network. Ends by itself.
#include "app/signindialog.h"
#include "app/window.h"
#include "formats/dialogfixtures.h"
#include "formats/formatdialog.h"
#include "jobs/archives.h"
#include "lists/listdialog.h"
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QThread>
#include <cstdio>

namespace {
// Shows `widget`, lets it paint for a while, saves what the screen shows.
bool shoot(QWidget *widget, const QString &path, int ms = 1500)
{
    widget->show();
    widget->raise();
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    widget->hide();
    return saved;
}

QList<ListEntry> sampleEntries()
{
    const char *titles[] = {"Harbor Lights at Dusk", "Morning Market Walk", "Sunrise over the Bay",
                            "City Tram Ride, the Full Route", "Old Town by Night", "The Lighthouse Steps",
                            "Rain on the Promenade", "Ferry to the Islands"};
    QList<ListEntry> entries;
    int index = 1;
    for (const char *title : titles) {
        ListEntry entry;
        entry.index = index;
        entry.url = QStringLiteral("http://127.0.0.1:9/watch?v=%1").arg(index);
        entry.title = QString::fromUtf8(title);
        entry.duration = 95.0 + 61.0 * index;
        entry.archiveId = QStringLiteral("generic %1").arg(index);
        entries.append(entry);
        ++index;
    }
    return entries;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(images);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool all = true;

    Window window;
    QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/watch?v=harbor-lights"));
    window.show();
    window.buttonclicked();
    all &= shoot(&window, out.filePath(QStringLiteral("main-window.png")), 3000);

    const QVariantList example = fixtures::successForm(fixtures::webmHeightsWithM4a(), QStringLiteral("http://127.0.0.1/"), 1);
    FormatDialog format(example.value(0).value<MediaInfo>(), example.value(1).toString(), example.value(2).toInt(),
                        example.value(3).value<EngineInstance>());
    all &= shoot(&format, out.filePath(QStringLiteral("format-dialog.png")));

    Archives archives;
    ListDialog list(QStringLiteral("Harbor Walks"), 100, QString(), &archives);
    list.setExpectedCount(8);
    list.addEntries(sampleEntries());
    list.readingDone(false, QString());
    all &= shoot(&list, out.filePath(QStringLiteral("list-dialog.png")));

    SignInDialog signIn(nullptr, QDir::homePath());
    all &= shoot(&signIn, out.filePath(QStringLiteral("sign-in-dialog.png")));
    return all ? 0 : 1;
}
