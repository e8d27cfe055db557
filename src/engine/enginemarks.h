#pragma once
#include "engine/enginesources.h"
#include <QList>
#include <QString>

// The engine file this running copy loaded, marked with a shared kernel lock
// for as long as the copy runs. Python's zip import opens the file again for
// every module it loads, and the engine loads its extractors when a site
// first needs them, so the file must outlive every update another copy
// makes meanwhile: EngineFolder::install deletes no marked engine. The
// kernel drops a mark when its copy ends in any way.
class EngineMarks {
public:
    // Before loading: marks every engine file among the sources, so that
    // none can go between its import and its mark.
    static void markBeforeLoading(const QList<EngineSource> &sources);
    // After loading: keeps the mark of the file loaded from (empty: none
    // of them) and drops the others.
    static void keepOnly(const QString &loadedFrom);
};
