#include "app/applicationcontext.h"
#include "app/firstframe.h"
#include "app/window.h"
#include "buildsettings.h"
#include "desktop/singleinstance.h"
#include "engine/mediaengine.h"
#include "jobs/addresslines.h"
#include "platform/processreaper.h"
#include <QCoreApplication>

int main(int argc, char **argv)
{
    ApplicationContext context(argc, argv, QString::fromLatin1(BuildSettings::applicationName),
                               QString::fromLatin1(BuildSettings::applicationVersion));
    // A later start hands its addresses to the running window and ends here.
    const QStringList addresses = commandLineAddresses(QCoreApplication::arguments());
    SingleInstance instance;
    if (instance.handOverOrServe(addresses))
        return instance.exitCode();
    Window window;
    QObject::connect(&instance, &SingleInstance::addressesArrived, &window, &Window::handOver);
    window.show();
    // Starting the engine is heavy, and the window's first frame needs none of it.
    MediaEngine::expectStart();
    afterFirstFrame(&window, [] { MediaEngine::startInBackground(); });
    window.takeAddresses(addresses);
    const int code = context.exec();

    // Workers may still be inside the engine or held by a pause: nothing needs
    // saving, so end their child processes and the process itself at once
    // rather than waiting on threads that may never return.
    exitNow(code);
}
