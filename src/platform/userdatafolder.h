#pragma once
#include <QString>

// The program's own folder among the user's data: "<data>/<application id>",
// where <data> is $XDG_DATA_HOME (default ~/.local/share), or the known
// folder Local AppData on Windows. Kept jobs and the engine folder live
// here. The folder is not created; callers create what they write.
QString userDataFolder();
