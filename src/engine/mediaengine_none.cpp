// The media engine of a build made without it (-DQUILLOW_ENGINE=OFF): every
// call fails the way a missing engine does, so an analysis ends with its
// failure form and the row says why, and nothing waits for an interpreter.
#include "engine/mediaengine.h"

#include <cstdio>

namespace {
const char kMissing[] = "engine missing: this build of the program has no media engine";

bool missing(EngineFailure *failure)
{
    std::fprintf(stdout, "%s\n", kMissing);
    std::fflush(stdout);
    if (failure)
        *failure = EngineFailure{EngineFailureKind::EngineMissing, QString::fromLatin1(kMissing)};
    return false;
}
} // namespace

struct MediaEngine::Impl {
};

void MediaEngine::startInterpreter() {}

bool MediaEngine::checkEngine(const QString &, QString *, QString *error)
{
    *error = QString::fromLatin1(kMissing);
    return false;
}

void MediaEngine::warmUpAsync() {}
void MediaEngine::expectStart() {}
void MediaEngine::startInBackground() {}

MediaEngine::Loaded MediaEngine::loaded() { return {}; }

bool MediaEngine::extractZipMember(const QString &, const QString &, const QString &, QString *error)
{
    *error = QString::fromLatin1(kMissing);
    return false;
}

bool MediaEngine::countCookies(const QVariantMap &, int *, int *, QString *error)
{
    *error = QString::fromLatin1(kMissing);
    return false;
}

MediaEngine::MediaEngine(const QVariantMap &) : d(std::make_unique<Impl>()) {}
MediaEngine::~MediaEngine() = default;

bool MediaEngine::extract(const QString &, MediaInfo *, EngineFailure *failure) { return missing(failure); }

bool MediaEngine::readList(const QString &, int, double, const std::function<bool(const ListBatch &)> &, bool *isList,
                           MediaInfo *, EngineFailure *failure)
{
    if (isList)
        *isList = false;
    return missing(failure);
}

EngineInstance MediaEngine::instance() const { return {}; }
void MediaEngine::clearCache() {}
void MediaEngine::setProgressCallback(std::function<void(const ProgressRecord &)>) {}
bool MediaEngine::download(EngineFailure *failure) { return missing(failure); }
bool MediaEngine::takeAudioOut(EngineFailure *failure) { return missing(failure); }
QString MediaEngine::finalFile() const { return {}; }

// known stays false: the preferences then say that no engine could answer.
MediaEngine::FilesSupport MediaEngine::filesSupport() { return {}; }
