// Runs the program as main() does (serving its session, kept jobs first and
// then the addresses of its command line), for tests that close it, kill it
// and start it again:
//   keptjobs_program FOLDER [ADDRESS...]
// Every format dialog is confirmed into FOLDER with its first choice, and
// every list dialog with all its entries once the list is read. What
// each row shows is written to standard output whenever it changes:
//   row <n> <look> <bar value> <worker>|<title>|<completion text>|<speed text>
//   count <count text>
// and "ready" once the kept rows and the addresses are in. Commands come on
// standard input, one a line: "pause N", "resume N", "retry N", "close N"
// (the row's buttons) and "quit" (the title bar's close button). At the end
// of its input, or after ten minutes, it ends at once.
#include "app/applicationcontext.h"
#include "app/firstframe.h"
#include "app/titlewidget.h"
#include "app/window.h"
#include "desktop/singleinstance.h"
#include "engine/mediaengine.h"
#include "formats/formatdialog.h"
#include "lists/listdialog.h"
#include "platform/processreaper.h"
#include "platform/userdatafolder.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {
QString lookOf(Window &w, int index)
{
    auto shown = [](QWidget *widget) { return !widget->isHidden(); };
    if (w.listWidget->item(index)->isHidden())
        return QStringLiteral("closed");
    if (shown(w.retryList.at(index)))
        return w.lable7List.at(index)->text() == QLatin1String("Analysis Failed.") ? QStringLiteral("analysisfailed")
                                                                                    : QStringLiteral("failed");
    if (shown(w.lablegifList.at(index)))
        return QStringLiteral("starting");
    if (shown(w.lable7List.at(index)) && w.lable7List.at(index)->text() == QLatin1String("Waiting..."))
        return QStringLiteral("waiting");
    if (shown(w.startList.at(index)))
        return QStringLiteral("paused");
    if (shown(w.browseList.at(index)))
        return QStringLiteral("completed");
    if (shown(w.buttonList.at(index)))
        return QStringLiteral("downloading");
    return QStringLiteral("other");
}

QString workerOf(Window &w, int row)
{
    const auto *worker = qobject_cast<Download *>(w.thread_pool.value(QStringLiteral("thread_pool") + QString::number(row)));
    if (!worker)
        return QStringLiteral("none");
    return worker->isFinished() ? QStringLiteral("ended") : QStringLiteral("running");
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void obey(Window &w, const QString &line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    if (words.value(0) == QLatin1String("quit")) {
        w.title->label_5->click();
        return;
    }
    const int index = words.value(1).toInt() - 1;
    if (index < 0 || index >= w.buttonList.size())
        return;
    const QString command = words.value(0);
    if (command == QLatin1String("pause"))
        w.buttonList.at(index)->click();
    else if (command == QLatin1String("resume"))
        w.startList.at(index)->click();
    else if (command == QLatin1String("retry"))
        w.retryList.at(index)->click();
    else if (command == QLatin1String("close"))
        w.closeList.at(index)->click();
}
} // namespace

int main(int argc, char **argv)
{
    ApplicationContext context(argc, argv, QStringLiteral("Quillow Video Downloader"), QStringLiteral("9.0"));
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QStringList addresses;
    for (int i = 2; i < argc; ++i)
        addresses << QString::fromLocal8Bit(argv[i]);

    SingleInstance instance;
    if (instance.handOverOrServe(addresses))
        return instance.exitCode();
    instance.stopServingWhenQuitting();
    Window w;
    QObject::connect(&instance, &SingleInstance::addressesArrived, &w, &Window::handOver);
    w.show();
    MediaEngine::expectStart();
    afterFirstFrame(&w, [] { MediaEngine::startInBackground(); });
    w.keepJobs(userDataFolder() + QStringLiteral("/jobs.json"));
    w.takeAddresses(addresses);

    QStringList lastLines;
    QString lastCount;
    QTimer reporter;
    reporter.setInterval(20);
    QObject::connect(&reporter, &QTimer::timeout, [&] {
        FormatDialog *dialog = w.formatDialog.data();
        if (dialog && dialog->isVisible()) { // inside the modal run of getVideo
            dialog->lineEdit->setText(folder);
            dialog->pushButton->click();
            return;
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *list = qobject_cast<ListDialog *>(top);
            if (list && list->isVisible() && list->readingFinished()) { // every entry, in the folder
                list->findChild<QLineEdit *>(QStringLiteral("folder"))->setText(folder);
                list->downloadButton()->click();
                return;
            }
        }
        for (int index = 0; index < w.buttonList.size(); ++index) {
            const QString line = QStringLiteral("row %1 %2 %3 %4|%5|%6|%7")
                                     .arg(index + 1)
                                     .arg(lookOf(w, index))
                                     .arg(w.progressBarList.at(index)->value())
                                     .arg(workerOf(w, index + 1), w.titleList.at(index)->text(),
                                          w.lable11List.at(index)->text(), w.speedList.at(index)->text().trimmed());
            if (lastLines.value(index) != line) {
                while (lastLines.size() <= index)
                    lastLines.append(QString());
                lastLines[index] = line;
                say(line);
            }
        }
        if (w.label->text() != lastCount) {
            lastCount = w.label->text();
            say(QStringLiteral("count ") + lastCount);
        }
    });
    reporter.start();
    say(QStringLiteral("ready"));

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            exitNow(3); // the test is gone
        input.append(buffer, int(n));
        for (int end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            obey(w, QString::fromUtf8(input.left(end)));
            input.remove(0, end + 1);
        }
    });
    QTimer::singleShot(600000, [] { exitNow(4); });
    const int code = context.exec();
    exitNow(code);
}
