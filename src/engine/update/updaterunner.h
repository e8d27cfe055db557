#pragma once
#include "engine/update/engineupdater.h"
#include <QString>

// The two ways the engine update runs: by itself after start, at most once
// a day and off the GUI thread, or at once from "quillow --update-engine".
class UpdateRunner {
public:
    // Returns at once. The check waits for the engine to load, then runs on
    // a thread of its own and writes what it did to standard error. Turned
    // off by the setting engine/updates=false, or in a build made with
    // QUILLOW_ENGINE_UPDATES=OFF.
    static void startInBackground();

    // The --update-engine command: no window, the once-a-day limit ignored.
    // Exit status 0 when the engine was updated or already current (and deno,
    // when it had something to do, did it), kEngineFailed when the engine's
    // update failed, kRuntimeFailed when only fetching deno failed.
    static int runCommand(int &argc, char **argv);
    static constexpr int kEngineFailed = 1;
    static constexpr int kRuntimeFailed = 2;

    static bool isCommand(int argc, char **argv);

    // One update against the engine this process loaded (which it waits
    // for), with `program` as the check's second process.
    static EngineUpdater::Outcome runOnce(const QString &program);
};
