// The engine update of a build made without an engine (-DQUILLOW_ENGINE=OFF):
// there is nothing to keep current, so nothing runs in the background and
// the command says so.
#include "engine/update/updaterunner.h"

#include <cstdio>
#include <cstring>

namespace {
const char kCommand[] = "--update-engine";
const char kNothing[] = "engine: not updated: this build of the program has no media engine";
} // namespace

EngineUpdater::Outcome UpdateRunner::runOnce(const QString &)
{
    EngineUpdater::Outcome outcome;
    outcome.lines = QStringList{QString::fromLatin1(kNothing)};
    return outcome;
}

void UpdateRunner::startInBackground() {}

bool UpdateRunner::isCommand(int argc, char **argv)
{
    return argc == 2 && std::strcmp(argv[1], kCommand) == 0;
}

int UpdateRunner::runCommand(int &, char **)
{
    std::fprintf(stderr, "%s\n", kNothing);
    return kEngineFailed;
}
