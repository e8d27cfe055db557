// How long the format dialog takes to appear and to answer a row choice.
// Prints medians; asserts nothing. Runs offscreen unless a platform is given.
#include "app/window.h"
#include "formats/formatdialog.h"
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const int kRuns = 31;

// Takes the resolution before size and tbr, while the MediaFormat initialiser wants it last; the
// reordering happens here. A size of std::nullopt means unknown.
MediaFormat format(const QString &id, const QString &ext, const QString &res, std::optional<double> size, double tbr)
{
    return {id, ext, size, tbr, res};
}

// A long video's list: eight heights in webm and mp4, four audio streams.
MediaInfo manyFormats()
{
    MediaInfo info;
    info.title = QStringLiteral("A long video with many formats");
    info.duration = 5400.5;
    QList<MediaFormat> formats;
    for (int i = 0; i < 4; ++i) {
        formats.append(format(QString::number(139 + i), QStringLiteral("m4a"), QStringLiteral("audio only"),
                              1e6 * (i + 1), 128));
        formats.append(format(QString::number(249 + i), QStringLiteral("webm"), QStringLiteral("audio only"),
                              std::nullopt, 60.0 * (i + 1)));
    }
    // Each height yields one mp4 and two webm entries, the first webm without a size. Sizes grow
    // with height: the mp4 goes from 5e6 at 144 to 75e6 at 2160.
    for (int h : {144, 240, 360, 480, 720, 1080, 1440, 2160}) {
        const QString res = QStringLiteral("%1x%2").arg(h * 16 / 9).arg(h);
        formats.append(format(QString::number(h), QStringLiteral("mp4"), res, 5e6 * h / 144, 100.0 + h));
        formats.append(format(QString::number(h + 1), QStringLiteral("webm"), res, std::nullopt, 90.0 + h));
        formats.append(format(QString::number(h + 2), QStringLiteral("webm"), res, 4e6 * h / 144, 80.0 + h));
    }
    info.formats = formats;
    return info;
}

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty; with 31
// values the result is the one at index 15.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times whatever happens inside the callable, including the destruction of its locals. The first,
// slowest runs are kept, and the median stops them from dominating.
double measure(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}
} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Replaces the folder picker with one that returns at once, so a call to it cannot stall the
    // run waiting for a user.
    FormatDialog::folderPicker = [](QWidget *, const QString &) { return QString(); };
    const MediaInfo info = manyFormats();
    const EngineInstance engine = EngineInstance::fromMediaInfo(info);
    const QString url = QStringLiteral("http://127.0.0.1:9/long");

    // The dialog dies at the end of the lambda, so this figure covers its destruction too.
    const double build = measure([&] { FormatDialog d(info, url, 1, engine); });
    const double shown = measure([&] {
        FormatDialog d(info, url, 1, engine);
        d.show();
        // Showing a window only leaves events pending; handling them here brings the painting into
        // the timed span.
        QApplication::processEvents();
    });

    FormatDialog dialog(info, url, 1, engine);
    dialog.show();
    int row = 0;
    const double choose = measure([&] {
        // Advancing before the click makes the first one land on row 1, and the modulo wraps past
        // the last row to 0. With two or more rows, successive clicks never hit the same button.
        row = (row + 1) % dialog.radioButtonList.size();
        dialog.radioButtonList.at(row)->click();
        QApplication::processEvents();
    });

    // From the analysis result to the dialog being up, through the window.
    Window window;
    QApplication::clipboard()->setText(url);
    // Gives the window the list row that the loop below reuses as item 0, so the clipboard has to
    // hold the address first.
    window.buttonclicked();
    QElapsedTimer opened;
    std::vector<double> toShown;
    for (int i = 0; i < kRuns; ++i) {
        // Queued before getVideo because that call blocks in the dialog's modal loop. The timer
        // fires from inside that loop, notes the time and closes the dialog, which lets getVideo
        // return and the next pass begin.
        QTimer::singleShot(0, &window, [&] {
            toShown.push_back(opened.nsecsElapsed() / 1e6);
            window.formatDialog->formatClose();
        });
        // Counter and row visibility are set again before every pass, ahead of the clock, so that
        // each pass starts alike and the resetting is not timed.
        Window::globalTemp = 1;
        window.listWidget->item(0)->setHidden(false);
        opened.start();
        window.getVideo({QVariant::fromValue(info), url, 1, QVariant::fromValue(engine)});
    }

    std::printf("format dialog, %d video rows, %d audio rows (median of %d)\n", dialog.radioButtonList.size(),
                dialog.radioButtonAudioList.size(), kRuns);
    std::printf("  construct:                  %7.2f ms\n", build);
    std::printf("  construct, show and paint:  %7.2f ms\n", shown);
    std::printf("  choose a row and repaint:   %7.2f ms\n", choose);
    std::printf("  getVideo to modal loop up:  %7.2f ms\n", median(toShown));
    return 0;
}
