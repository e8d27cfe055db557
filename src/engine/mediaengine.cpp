// Python's headers must come before any Qt header: Qt's `slots` keyword
// macro clashes with a member name inside them.
#include "engine/mediaengine_p.h"
#include <pybind11/functional.h>

#include "engine/mediaengine.h"
#include "engine/failurereason.h"
#include "engine/graphemecuts.h"
#include "engine/warmupgate.h"
#include "jobs/outputtemplate.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace engineglue;

namespace {

void trace(const EngineFailure &failure)
{
    traceLine(failure.message.toUtf8().toStdString());
}

// The exception's text behind the adapter's tag for what was raised, which
// the reason in the row is read from. Needs the lock.
QString failureText(py::error_already_set &e)
{
    QString tag;
    if (s_glue) {
        try {
            tag = QString::fromStdString(s_glue->attr("failure_tag")(e.value()).cast<std::string>());
        } catch (...) {
        }
    }
    return FailureReason::tagged(tag, oneLine(exceptionText(e)));
}

bool fail(EngineFailure *failure, EngineFailureKind kind, const QString &message)
{
    EngineFailure f{kind, message};
    trace(f);
    if (failure)
        *failure = f;
    return false;
}

std::optional<double> number(const py::dict &d, const char *key)
{
    if (!d.contains(key))
        return std::nullopt;
    py::object value = d[key];
    if (value.is_none())
        return std::nullopt;
    try {
        return value.cast<double>();
    } catch (const py::cast_error &) {
        return std::nullopt;
    }
}

ProgressRecord recordFrom(const py::dict &d)
{
    ProgressRecord record;
    record.downloaded_bytes = number(d, "downloaded_bytes");
    record.total_bytes = number(d, "total_bytes");
    record.total_bytes_estimate = number(d, "total_bytes_estimate");
    record.speed = number(d, "speed");
    if (d.contains("filename") && !d["filename"].is_none())
        record.filename = QString::fromStdString(py::str(d["filename"]).cast<std::string>());
    if (d.contains("status") && !d["status"].is_none())
        record.status = QString::fromStdString(py::str(d["status"]).cast<std::string>());
    // A stream of the chosen format carries its format id; a subtitle file does not.
    if (d.contains("info_dict") && py::isinstance<py::dict>(d["info_dict"]))
        record.media = py::reinterpret_borrow<py::dict>(d["info_dict"]).contains("format_id");
    return record;
}

py::object toPython(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return py::bool_(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return py::int_(value.toLongLong());
    case QMetaType::Double:
        return py::float_(value.toDouble());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // A list stays a list: the engine would read a text as its letters.
        py::list list;
        for (const QVariant &item : value.toList())
            list.append(toPython(item));
        return std::move(list);
    }
    case QMetaType::QVariantMap: {
        py::dict dict;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            dict[py::str(it.key().toStdString())] = toPython(it.value());
        return std::move(dict);
    }
    default:
        return py::str(value.toString().toStdString());
    }
}

// The cookie source of the settings (SignInSetting), for the adapter: empty
// when none is set. Needs the lock.
py::dict signInSource(const QVariantMap &settings)
{
    py::dict source;
    if (settings.contains(QStringLiteral("signin_browser")))
        source["browser"] = toPython(settings.value(QStringLiteral("signin_browser")));
    else if (settings.contains(QStringLiteral("signin_cookiesfile")))
        source["file"] = toPython(settings.value(QStringLiteral("signin_cookiesfile")));
    else
        return source;
    source["stamp"] = toPython(settings.value(QStringLiteral("signin_stamp")).toString());
    return source;
}

} // namespace

struct MediaEngine::Impl {
    QVariantMap settings;
    EngineInstance instance;
    std::function<void(const ProgressRecord &)> callback;
    py::object ydl;  // touched only with the lock held
    py::object info; // the record of the last extraction
    QList<int> titleCuts; // where its title may be shortened, in code points
    QString finalFile;    // what the last download ended as

    bool open(EngineFailure *failure);
    // The frame of every operation on the instance: the engine started, the
    // lock held, the instance open, the engine's and the binding's
    // exceptions taken as the failure. `call` returns false when it set the
    // failure itself.
    bool run(EngineFailure *failure, const std::function<bool()> &call);
    // The record of an extraction as plain data, for the instance and the caller.
    void takeRecord(const QByteArray &json, MediaInfo *info);
    py::dict params() const;
    bool pythonFailure(py::error_already_set &e, EngineFailure *failure);
};

MediaEngine::MediaEngine(const QVariantMap &settings) : d(new Impl)
{
    d->settings = settings;
}

MediaEngine::~MediaEngine()
{
    if (!s_usable || (!d->ydl && !d->info))
        return;
    py::gil_scoped_acquire gil;
    try {
        // Also removes the instance's private copy of the cookies.
        if (d->ydl)
            s_glue->attr("close_instance")(d->ydl);
    } catch (py::error_already_set &) {
    }
    d->info = py::object();
    d->ydl = py::object();
    // An engine instance and its extractors and downloaders refer to each
    // other, so dropping them frees nothing until the collector finds the
    // cycle; left to itself it rarely looks among old objects, and every
    // attempt would leave its instance and information record behind.
    try {
        py::module_::import("gc").attr("collect")();
    } catch (py::error_already_set &) {
    }
}

py::dict MediaEngine::Impl::params() const
{
    py::dict p;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        if (it.key() == QLatin1String("outtmpl") || it.key().startsWith(QLatin1String("signin_")))
            continue;
        // The engine's own name for every language; its old flag is deprecated.
        // A stream's live chat replay comes as one more "language": a JSON
        // file as large as the video, no subtitle at all.
        if (it.key() == QLatin1String("allsubtitles")) {
            if (it.value().toBool())
                p["subtitleslangs"] = toPython(QStringList{QStringLiteral("all"), QStringLiteral("-live_chat")});
            continue;
        }
        p[py::str(it.key().toStdString())] = toPython(it.value());
    }
    p["outtmpl"] = py::str(splitTemplate(settings.value(QStringLiteral("outtmpl")).toString()).name.toStdString());
    p["quiet"] = true;
    p["no_warnings"] = true;
    p["noprogress"] = true;
    p["no_color"] = true;
    // A missing piece must fail the attempt so a retry can fetch it, rather
    // than leave a hole in a file reported as complete.
    p["skip_unavailable_fragments"] = false;
    p["fragment_retries"] = 3;
    p["retries"] = 3;
    return p;
}

bool MediaEngine::Impl::open(EngineFailure *failure)
{
    if (ydl)
        return true;
    std::string importError;
    py::object *g = glue(&importError);
    if (!g)
        return fail(failure, EngineFailureKind::EngineMissing, QStringLiteral("engine missing: ") + oneLine(importError));
    const std::optional<QString> folder = splitTemplate(settings.value(QStringLiteral("outtmpl")).toString()).folder;
    const py::object where = folder ? py::object(py::str(folder->toStdString())) : py::object(py::none());
    const py::dict source = signInSource(settings);
    ydl = source.empty() ? g->attr("open_instance")(params(), where) : g->attr("open_signed_in")(params(), where, source);
    return true;
}

bool MediaEngine::Impl::run(EngineFailure *failure, const std::function<bool()> &call)
{
    WarmUpGate::instance().wait(); // also while the interpreter is still starting
    if (!s_usable)
        return fail(failure, EngineFailureKind::EngineMissing, QStringLiteral("engine missing: no interpreter"));
    py::gil_scoped_acquire gil;
    try {
        if (!open(failure) || !call())
            return false;
    } catch (py::error_already_set &e) {
        return pythonFailure(e, failure);
    } catch (const std::exception &e) {
        return fail(failure, EngineFailureKind::Other, QString::fromUtf8(e.what()));
    }
    if (failure)
        *failure = {};
    return true;
}

void MediaEngine::Impl::takeRecord(const QByteArray &json, MediaInfo *info)
{
    const MediaInfo parsed = mediaInfoFromJson(json);
    instance = EngineInstance::fromMediaInfo(parsed);
    titleCuts = parsed.title ? graphemeCutsInCodePoints(*parsed.title) : QList<int>();
    if (info)
        *info = parsed;
}

bool MediaEngine::Impl::pythonFailure(py::error_already_set &e, EngineFailure *failure)
{
    EngineFailureKind kind = EngineFailureKind::Other;
    if (s_glue) {
        try {
            kind = EngineFailureKind(s_glue->attr("failure_kind")(e.value()).cast<int>());
        } catch (...) {
        }
    }
    return fail(failure, kind, failureText(e));
}

bool MediaEngine::extract(const QString &url, MediaInfo *info, EngineFailure *failure)
{
    QByteArray json;
    const bool extracted = d->run(failure, [&] {
        py::tuple result = s_glue->attr("extract")(d->ydl, py::str(url.toStdString()));
        d->info = result[0];
        json = QByteArray::fromStdString(result[1].cast<std::string>());
        return true;
    });
    // Parsed without the lock: other threads' engines go on meanwhile.
    if (extracted)
        d->takeRecord(json, info);
    return extracted;
}

bool MediaEngine::readList(const QString &url, int limit, double requestSleep,
                           const std::function<bool(const ListBatch &)> &onBatch, bool *isList, MediaInfo *info,
                           EngineFailure *failure)
{
    *isList = false;
    QByteArray json;
    const bool read = d->run(failure, [&] {
        py::cpp_function handOver([onBatch](const std::string &batch) {
            const ListBatch parsed = listBatchFromJson(QByteArray::fromStdString(batch));
            py::gil_scoped_release release; // the window may take its time over it
            return onBatch(parsed);
        });
        py::tuple result = s_glue->attr("read_list")(d->ydl, py::str(url.toStdString()), handOver, limit, requestSleep);
        *isList = result[0].cast<std::string>() == "list";
        if (!*isList) {
            d->info = result[1];
            json = QByteArray::fromStdString(result[2].cast<std::string>());
        }
        return true;
    });
    if (read && !*isList)
        d->takeRecord(json, info);
    return read;
}

EngineInstance MediaEngine::instance() const
{
    return d->instance;
}

void MediaEngine::clearCache()
{
    WarmUpGate::instance().wait();
    if (!s_usable)
        return;
    py::gil_scoped_acquire gil;
    try {
        if (d->open(nullptr))
            s_glue->attr("clear_cache")(d->ydl);
    } catch (const std::exception &) {
        // a failure to clear is no reason to fail the attempt
    }
}

void MediaEngine::setProgressCallback(std::function<void(const ProgressRecord &)> callback)
{
    d->callback = std::move(callback);
}

bool MediaEngine::takeAudioOut(EngineFailure *failure)
{
    return d->run(failure, [&] {
        s_glue->attr("take_audio_out")(d->ydl);
        return true;
    });
}

QString MediaEngine::finalFile() const { return d->finalFile; }

bool MediaEngine::download(EngineFailure *failure)
{
    // The hook outlives this call in the instance's list of hooks.
    const auto stopped = std::make_shared<std::atomic<bool>>(false);
    return d->run(failure, [&] {
        if (!d->info)
            return fail(failure, EngineFailureKind::Other, QStringLiteral("nothing extracted to download"));
        py::list hooks;
        if (d->callback) {
            auto callback = d->callback;
            hooks.append(py::cpp_function([callback, stopped](py::dict progress) {
                const ProgressRecord record = recordFrom(progress);
                try {
                    // The callback may wait for minutes in a pause; other
                    // downloads and analyses must go on meanwhile.
                    py::gil_scoped_release release;
                    callback(record);
                } catch (const DownloadStopped &) {
                    // Raised in the engine as an error of its own hook,
                    // which nothing of the engine takes for a network fault
                    // to try again.
                    stopped->store(true);
                    throw std::runtime_error(DownloadStopped().what());
                }
            }));
        }
        // The instance may exist before the callback was set (clearCache opens it).
        s_glue->attr("set_progress_hooks")(d->ydl, hooks);
        py::list cuts;
        for (int cut : d->titleCuts)
            cuts.append(cut);
        try {
            const py::object final = s_glue->attr("download")(d->ydl, d->info, cuts);
            d->finalFile = final.is_none() ? QString() : QString::fromStdString(py::str(final).cast<std::string>());
        } catch (py::error_already_set &) {
            if (!stopped->load())
                throw;
            if (failure)
                *failure = {EngineFailureKind::Stopped, QString::fromUtf8(DownloadStopped().what())};
            return false;
        }
        return true;
    });
}

bool MediaEngine::countCookies(const QVariantMap &settings, int *cookies, int *sites, QString *error)
{
    WarmUpGate::instance().wait();
    if (!s_usable) {
        *error = QStringLiteral("engine missing: no interpreter");
        return false;
    }
    py::gil_scoped_acquire gil;
    try {
        std::string importError;
        py::object *g = glue(&importError);
        if (!g) {
            *error = QStringLiteral("engine missing: ") + oneLine(importError);
            return false;
        }
        const py::dict source = signInSource(settings);
        if (source.empty()) {
            *cookies = *sites = 0;
            return true;
        }
        py::tuple counted = g->attr("count_cookies")(source);
        *cookies = counted[0].cast<int>();
        *sites = counted[1].cast<int>();
        return true;
    } catch (py::error_already_set &e) {
        *error = failureText(e);
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    }
    return false;
}

MediaEngine::Loaded MediaEngine::loaded()
{
    WarmUpGate::instance().wait();
    if (!s_usable)
        return {};
    py::gil_scoped_acquire gil;
    try {
        if (py::object *g = glue(nullptr)) {
            py::tuple id = g->attr("identity")();
            return {QString::fromStdString(py::str(id[0]).cast<std::string>()),
                    QString::fromStdString(py::str(id[1]).cast<std::string>())};
        }
    } catch (const std::exception &) {
    }
    return {};
}

MediaEngine::FilesSupport MediaEngine::filesSupport()
{
    WarmUpGate::instance().wait();
    FilesSupport support;
    if (!s_usable)
        return support;
    QByteArray json;
    {
        py::gil_scoped_acquire gil;
        try {
            py::object *g = glue(nullptr);
            if (!g)
                return support;
            json = QByteArray::fromStdString(py::str(g->attr("files_support")()).cast<std::string>());
        } catch (const std::exception &) {
            return support;
        }
    }
    const QJsonObject answer = QJsonDocument::fromJson(json).object();
    const QJsonObject reasons = answer.value(QStringLiteral("reasons")).toObject();
    for (auto it = reasons.constBegin(); it != reasons.constEnd(); ++it)
        support.reasons.insert(it.key(), it.value().toString());
    for (const QJsonValue &category : answer.value(QStringLiteral("categories")).toArray())
        support.categories << category.toString();
    support.known = !answer.isEmpty();
    return support;
}
