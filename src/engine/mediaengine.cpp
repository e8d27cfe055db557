#include "engine/mediaengine.h"

struct MediaEngine::Impl {
    QVariantMap settings;
    EngineInstance instance;
    std::function<void(const ProgressRecord &)> callback;
};

void MediaEngine::startInterpreter() {}
void MediaEngine::warmUpAsync() {}
MediaEngine::MediaEngine(const QVariantMap &settings) : d(new Impl) { d->settings = settings; }
MediaEngine::~MediaEngine() = default;
bool MediaEngine::extract(const QString &, MediaInfo *, EngineFailure *failure)
{
    if (failure)
        *failure = {EngineFailureKind::EngineMissing, QStringLiteral("engine not built yet")};
    return false;
}
EngineInstance MediaEngine::instance() const { return d->instance; }
void MediaEngine::clearCache() {}
void MediaEngine::setProgressCallback(std::function<void(const ProgressRecord &)> callback) { d->callback = std::move(callback); }
bool MediaEngine::download(EngineFailure *failure)
{
    if (failure)
        *failure = {EngineFailureKind::EngineMissing, QStringLiteral("engine not built yet")};
    return false;
}
