#pragma once
#include "engine/enginefolder.h"
#include <QList>
#include <QString>

// One place to load the engine from. An empty path stands for the system's
// engine, found on the interpreter's own module path.
struct EngineSource {
    QString path;
    QString what; // shown in the start line: "engine folder", "system", ...
    bool operator==(const EngineSource &other) const { return path == other.path && what == other.what; }
};

// Where the engine comes from, in the order they are tried: the folder or
// file named by QUILLOW_ENGINE_PATH when it is set, the engine folder's
// current engine, the one before it, the system's. The next is tried when
// one cannot be imported.
class EngineSources {
public:
    static QList<EngineSource> list(const QString &enginePathVariable, const EngineFolder &folder);
    // From the environment and the user's engine folder.
    static QList<EngineSource> fromEnvironment();
};
