#include "app/applicationcontext.h"
#include "app/firstframe.h"
#include "app/window.h"
#include "buildsettings.h"
#include "desktop/singleinstance.h"
#include "engine/mediaengine.h"
#include "engine/update/updaterunner.h"
#include "jobs/addresslines.h"
#include "platform/processreaper.h"
#include "platform/userdatafolder.h"
#include <QCoreApplication>
#include <QTextStream>
#include <cstring>

namespace {
// quillow --check-engine FILE: the updater's check of a downloaded engine, in
// a process of its own so that an engine that hangs or crashes takes nothing
// else with it. No window: prints the version alone, or one line on stderr.
int checkEngine(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString version, error = QStringLiteral("usage: quillow --check-engine FILE");
    if (args.size() == 3 && MediaEngine::checkEngine(args.at(2), &version, &error)) {
        QTextStream(stdout) << version << '\n';
        return 0;
    }
    QTextStream(stderr) << "engine: " << args.value(2) << " failed its check: " << error << '\n';
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--check-engine") == 0)
        return checkEngine(argc, argv);
    if (UpdateRunner::isCommand(argc, argv))
        exitNow(UpdateRunner::runCommand(argc, argv));
    ApplicationContext context(argc, argv, QString::fromLatin1(BuildSettings::applicationName),
                               QString::fromLatin1(BuildSettings::applicationVersion));
    // A later start hands its addresses to the running window and ends here.
    const QStringList addresses = commandLineAddresses(QCoreApplication::arguments());
    SingleInstance instance;
    if (instance.handOverOrServe(addresses))
        return instance.exitCode();
    // Ahead of the last write of the jobs: a start made while this copy ends
    // serves itself rather than hand its addresses to a closing window.
    instance.stopServingWhenQuitting();
    Window window;
    QObject::connect(&instance, &SingleInstance::addressesArrived, &window, &Window::handOver);
    window.show();
    // Starting the engine is heavy, and the window's first frame needs none of it.
    MediaEngine::expectStart();
    afterFirstFrame(&window, [] {
        MediaEngine::startInBackground();
        UpdateRunner::startInBackground();
    });
    // Unfinished jobs of the last run come back first, in their order.
    window.keepJobs(userDataFolder() + QStringLiteral("/jobs.json"));
    window.takeAddresses(addresses);
    const int code = context.exec();

    // Workers may still be inside the engine or held by a pause. The kept jobs
    // were written as the event loop ended, so end their child processes and
    // the process itself at once rather than waiting on threads that may
    // never return.
    exitNow(code);
}
