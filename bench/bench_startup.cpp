// Start-up, measured from outside on a real X display (run by hand):
//   xvfb-run -a -s "-screen 0 1920x1080x24 -br" ./bench/bench_startup [runs]
// Time from starting the program's process until its window's pixels are on
// the screen, for the program and for a bare frameless 1200 x 800 Qt window
// (bench_barewindow) built next to it, taken the same way, runs alternating.
// "On the screen" is the moment the pixel at the screen's centre, which both
// windows cover, first differs from the black root window: the first frame
// has been drawn. The CPU time that the process has used by then (all its
// threads, in steps of 10 ms) is less disturbed by other load on the machine.
// Medians and their ratios go to standard output.
#include "benchsupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {
const int kBoundMs = 30000;

QRgb centrePixel(QScreen *screen)
{
    const QRect g = screen->geometry();
    return screen->grabWindow(0, g.width() / 2, g.height() / 2, 1, 1).toImage().pixel(0, 0);
}

struct FirstFrame {
    double wallMs = -1; // -1: no frame
    double cpuMs = 0;
};

// From the spawn of `program` until the centre pixel changes. The program is
// killed afterwards.
FirstFrame timeToFirstFrame(QScreen *screen, const QString &program, const QString &workDir)
{
    FirstFrame frame;
    const QRgb before = centrePixel(screen);
    QByteArray path = QFile::encodeName(program);
    char *argv[] = {path.data(), nullptr};
    const QByteArray oldDir = QDir::currentPath().toLocal8Bit();
    QDir::setCurrent(workDir); // the program looks for its images there first
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) == 0;
    QDir::setCurrent(QString::fromLocal8Bit(oldDir));
    if (!started)
        return frame;
    while (clock.elapsed() < kBoundMs) {
        if (centrePixel(screen) != before) {
            frame.wallMs = clock.nsecsElapsed() / 1e6;
            frame.cpuMs = processCpuMs(pid).value_or(0);
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return frame; // ended without a window
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // The root window shows again before the next run.
    QElapsedTimer settle;
    settle.start();
    while (centrePixel(screen) != before && settle.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return frame;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::printf("needs an X display: run it under xvfb-run (see the head of bench_startup.cpp)\n"), 1;
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 7;
    const QString here = QCoreApplication::applicationDirPath();
    const QString ours = QDir(here).absoluteFilePath(QStringLiteral("../src/quillow"));
    const QString bare = QDir(here).absoluteFilePath(QStringLiteral("bench_barewindow"));
    QScreen *screen = QGuiApplication::primaryScreen();
    if (qGray(centrePixel(screen)) > 16)
        std::printf("warning: the root window is not black; start Xvfb with -br\n");
    QTemporaryDir work; // an empty working folder: the images come from the program itself
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());

    // A first run of each, not counted, puts both in the page cache.
    timeToFirstFrame(screen, bare, work.path());
    timeToFirstFrame(screen, ours, work.path());
    QList<double> oursMs, bareMs, oursCpu, bareCpu;
    for (int i = 0; i < runs; ++i) {
        const FirstFrame b = timeToFirstFrame(screen, bare, work.path());
        const FirstFrame o = timeToFirstFrame(screen, ours, work.path());
        if (b.wallMs < 0 || o.wallMs < 0)
            return std::printf("a window did not show\n"), 1;
        std::printf("run %d: bare window %.1f ms (CPU %.0f ms), ours %.1f ms (CPU %.0f ms)\n", i + 1, b.wallMs,
                    b.cpuMs, o.wallMs, o.cpuMs);
        std::fflush(stdout);
        bareMs << b.wallMs;
        oursMs << o.wallMs;
        bareCpu << b.cpuMs;
        oursCpu << o.cpuMs;
    }
    std::printf("start to first frame, medians of %d runs\n", runs);
    std::printf("bare frameless 1200x800 Qt window: %6.1f ms, CPU %4.0f ms\n", median(bareMs), median(bareCpu));
    std::printf("ours:                              %6.1f ms, CPU %4.0f ms\n", median(oursMs), median(oursCpu));
    std::printf("ratio ours / bare: %.2f (goal <= 1.15), CPU %.2f\n", median(oursMs) / median(bareMs),
                median(oursCpu) / median(bareCpu));
    return 0;
}
