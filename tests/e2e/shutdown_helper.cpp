// Runs the program as main() does, starts two downloads from the page in
// argv[1] into argv[2], pauses the first, starts a child process as the
// engine's merges do, then closes the main window with its own close button
// while both downloads are still going. Prints "closing <child pid>".
#include "app/applicationcontext.h"
#include "app/titlewidget.h"
#include "app/window.h"
#include "engine/mediaengine.h"
#include "formats/formatdialog.h"
#include "platform/processreaper.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    ApplicationContext context(argc, argv, QStringLiteral("Quillow Video Downloader"), QStringLiteral("9.0"));
    if (argc < 3)
        return 2;
    const QString page = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    MediaEngine::startInterpreter();
    Window w;
    w.show();
    QProcess child;

    int stage = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        FormatDialog *dialog = w.formatDialog.data();
        if (dialog && dialog->isVisible()) { // inside the modal run of getVideo
            dialog->lineEdit->setText(folder);
            dialog->pushButton->click();
            return;
        }
        const int row = w.rowFormat;
        const bool downloading = row > 0 && w.buttonList[row - 1]->isVisibleTo(w.listWidget);
        if (stage == 0 || stage == 2) {
            QApplication::clipboard()->setText(page);
            ++stage;
            w.buttonclicked();
        } else if (stage == 1 && downloading) {
            w.buttonList[0]->click(); // pause the first
            ++stage;
        } else if (stage == 3 && downloading && row == 2) {
            child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            child.waitForStarted(5000);
            std::printf("closing %lld\n", static_cast<long long>(child.processId()));
            std::fflush(stdout);
            driver.stop();
            w.title->label_5->click();
        }
    });
    driver.start();
    const int code = context.exec();
    exitNow(code);
}
