// Python's headers must come before any Qt header: Qt's `slots` keyword
// macro clashes with a member name inside them.
#include <pybind11/embed.h>
#include <pybind11/functional.h>

#include "engine/mediaengine.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <thread>

namespace py = pybind11;

namespace {

// The adapter between our calls and yt-dlp. Kept in Python because it
// subclasses an engine class; everything that crosses back is plain data.
const char *const kGlue = R"PY(
import json
import math
import os
import unicodedata

import yt_dlp
from yt_dlp.utils import (ContentTooShortError, DownloadError, ExtractorError,
                          UnavailableVideoError, determine_ext)

# Order matters: the most specific kinds first. Numbers match EngineFailureKind.
KINDS = ((ContentTooShortError, 2), (UnavailableVideoError, 4), (ExtractorError, 3),
         (DownloadError, 1))


def failure_kind(exc):
    for cls, kind in KINDS:
        if isinstance(exc, cls):
            return kind
    return 5


class QuietLogger:
    """The caller reports failures itself; the engine prints nothing."""
    def debug(self, msg):
        pass

    def info(self, msg):
        pass

    def warning(self, msg):
        pass

    def error(self, msg):
        pass


def identity():
    """The engine's version and the folder it was imported from."""
    try:
        from yt_dlp.version import __version__ as version
    except Exception:
        version = getattr(yt_dlp, '__version__', None) or 'of unknown version'
    where = getattr(yt_dlp, '__file__', None)
    where = os.path.dirname(where) if where else ' '.join(getattr(yt_dlp, '__path__', None) or ['?'])
    return str(version), where


# Overriding get_output_path relies on the engine naming every file through
# it, which its public interface does not promise. An engine without the
# method would write into the working folder, so the folder then goes into
# the template, where only '%' can be escaped.
NAMES_FILES_THROUGH_OUTPUT_PATH = callable(getattr(yt_dlp.YoutubeDL, 'get_output_path', None))


class FolderNotLiteral(Exception):
    pass


def template_with_folder(folder, name):
    # The engine expands a leading '~' and $NAME anywhere in a template, and
    # has no escape for either: refuse rather than write somewhere else.
    if folder.startswith('~') or '$' in folder:
        raise FolderNotLiteral(
            "this engine has no get_output_path and would expand the '~' or '$' in the folder %r" % folder)
    return os.path.join(folder.replace('%', '%%'), name)


class LiteralFolderYDL(yt_dlp.YoutubeDL):
    """Joins file names to a folder taken literally.

    The engine reads '%' in an output template as a field, and expands '~'
    and $VARS in it and in its 'paths'. A folder the user picked may contain
    any of those, so only the file name part goes through the template and
    the folder is joined here, untouched. Every file the engine writes (the
    media, its .part and fragment files, thumbnails, subtitles, the merged
    output) is named through get_output_path.
    """
    def __init__(self, params, folder):
        self._literal_folder = folder
        super().__init__(params)
        # Registered once through the public call; each download sets the list.
        self.quillow_hooks = hooks = []
        self.add_progress_hook(lambda progress: [hook(progress) for hook in hooks])

    def get_output_path(self, dir_type='', filename=None):
        if self._literal_folder is None:
            return super().get_output_path(dir_type, filename)
        return os.path.join(self._literal_folder, filename or '')


def open_instance(params, folder):
    params = dict(params)
    params['logger'] = QuietLogger()
    if folder is not None and not NAMES_FILES_THROUGH_OUTPUT_PATH:
        params['outtmpl'], folder = template_with_folder(folder, params.get('outtmpl', '')), None
    ydl = LiteralFolderYDL(params, folder)
    ydl.__enter__()
    return ydl


def finite(value):
    """NaN and the infinities as None: JSON has no such numbers, and a reader
    that meets one (a manifest's bandwidth of "NaN") rejects the whole record."""
    if isinstance(value, float):
        return value if math.isfinite(value) else None
    if isinstance(value, dict):
        return {k: finite(v) for k, v in value.items()}
    if isinstance(value, list):
        return [finite(v) for v in value]
    return value


def extract(ydl, url):
    info = ydl.extract_info(url, download=False)
    if info is None:
        raise DownloadError('no information for ' + url)
    clean = ydl.sanitize_info(dict(info))
    for fmt in clean.get('formats') or []:
        fmt['resolution'] = ydl.format_resolution(fmt)
    return info, json.dumps(finite(clean), default=str)  # ASCII: safe whatever the titles hold


NAME_MAX = 255  # bytes on Linux and macOS, UTF-16 units on Windows


def name_length(name):
    if os.name == 'nt':
        return len(name.encode('utf-16-le', 'surrogatepass')) // 2
    return len(os.fsencode(name))


def fragment_suffix(fmt):
    """What a fragmented download puts after '<name>.part' for its pieces."""
    fragments = fmt.get('fragments')
    if isinstance(fragments, list) and fragments:
        return '-Frag%d.part' % len(fragments)
    if str(fmt.get('protocol') or 'https') in ('http', 'https', 'ftp', 'ftps', 'file'):
        return ''
    return '-Frag999999.part'  # pieces not known before the download


def engine_suffixes(ydl, record):
    """Everything the engine may append to '<time stamp>_<title>' for this job:
    the final extension, the streams' part and fragment files, the merger's
    temporary file, subtitles and the thumbnail."""
    ext = record.get('ext') or 'mp4'
    suffixes = ['.' + ext + '.part', '.temp.' + ext]
    formats = [f for f in record.get('formats') or [] if isinstance(f, dict)]
    ids = str(ydl.params.get('format') or '').split('+')
    chosen = [f for f in formats if str(f.get('format_id')) in ids] or formats or [record]
    merged = len(ids) > 1
    for fmt in chosen:
        name = '.f%s.%s' % (fmt.get('format_id'), fmt.get('ext') or ext) if merged else '.' + ext
        suffixes += [name + '.part' + fragment_suffix(fmt), name + '.ytdl']
    if ydl.params.get('writesubtitles'):
        for lang, subs in (record.get('subtitles') or {}).items():
            for sub in subs or []:
                suffixes.append('.%s.%s.part' % (lang, (sub or {}).get('ext') or 'vtt'))
    if ydl.params.get('writethumbnail'):
        suffixes += ['.jpg', '.webp', '.png']
        for thumb in record.get('thumbnails') or []:
            if thumb.get('url'):
                suffixes.append('.' + (thumb.get('ext') or determine_ext(thumb['url'], 'jpg')))
    return suffixes


def shortened(title, length):
    """The first `length` characters, stepping back so that no accent or
    joiner is parted from its character."""
    while 0 < length < len(title) and (unicodedata.combining(title[length])
                                        or unicodedata.category(title[length]) in ('Mn', 'Me', 'Mc')
                                        or '\u200d' in title[length - 1:length + 1]):
        length -= 1
    return title[:length].rstrip()


def fit_title(ydl, record):
    """Shortens the title, and nothing else, until the longest name the engine
    will write for the job fits the file system. Titles that fit stay whole."""
    title = record.get('title')
    if not isinstance(title, str) or not title:
        return
    reserve = max(name_length(s) for s in engine_suffixes(ydl, record))
    ext = '.' + str(record.get('ext') or '')

    def fits(text):
        record['title'] = text
        name = os.path.basename(ydl.prepare_filename(record))
        stem = name[:-len(ext)] if ext != '.' and name.endswith(ext) else name
        return name_length(stem) + reserve <= NAME_MAX

    if fits(title):
        return
    # The engine's own sanitising may lengthen what it keeps ('/' becomes a
    # three-byte glyph), so measure the names it makes, not the title.
    keep, too_long = 0, len(title)
    while too_long - keep > 1:
        middle = (keep + too_long) // 2
        if fits(shortened(title, middle)):
            keep = middle
        else:
            too_long = middle
    record['title'] = shortened(title, keep) or title[:1]


def download(ydl, info):
    # The same path as loading a saved info file: no second extraction.
    record = ydl.sanitize_info(dict(info), ydl.params.get('clean_infojson', True))
    title = record.get('title')
    try:
        fit_title(ydl, record)
    except Exception:
        record['title'] = title  # names we cannot measure are left as the engine makes them
    ydl.process_ie_result(record, download=True)


def set_progress_hooks(ydl, hooks):
    ydl.quillow_hooks[:] = hooks


def clear_cache(ydl):
    try:
        ydl.cache.remove()
    except Exception:
        pass  # another attempt may be clearing it at the same moment


def warm_up():
    # The first extraction of a process spends most of its time compiling the
    # address patterns of every extractor and loading the extractor classes
    # that the generic extractor asks about embeds. Do both now, on an empty page.
    # The extractor table is no part of the engine's public interface: an
    # engine without it gets no warm-up. Returns why it was skipped, if it was.
    ydl = yt_dlp.YoutubeDL({'quiet': True, 'logger': QuietLogger()})
    ies = getattr(ydl, '_ies', None)
    if not isinstance(ies, dict):
        return 'this engine has no extractor table'
    address, page = 'http://127.0.0.1/', '<html><head></head><body></body></html>'
    for ie in ies.values():
        try:
            ie.suitable(address)
            for _ in ie.extract_from_webpage(ydl, address, page):
                pass
        except Exception:
            pass
    return ''
)PY";

std::atomic<bool> s_started{false};
std::atomic<bool> s_usable{false};
// The exception's own text, without the traceback that what() appends. Needs the lock.
std::string exceptionText(py::error_already_set &e)
{
    try {
        return py::str(e.type().attr("__name__")).cast<std::string>() + ": " + py::str(e.value()).cast<std::string>();
    } catch (...) {
        return e.what();
    }
}

// Work that arrives while the warm-up runs waits for it rather than doing the
// same imports at the same time: two threads loading the same extractor
// modules under one interpreter lock take far longer than one after the other.
// Never destroyed: a warm-up thread may still run while the process exits.
struct WarmUpState {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
    bool starting = false; // the interpreter is yet to start in the background
};
WarmUpState &warmUpState()
{
    static WarmUpState *state = new WarmUpState;
    return *state;
}

void waitForWarmUp()
{
    WarmUpState &w = warmUpState();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.done.wait(lock, [&w] { return !w.running && !w.starting; });
}

void traceLine(const std::string &text)
{
    const std::string line = "engine: " + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

py::object *s_glue = nullptr; // leaked on purpose: never released after exit starts
std::string s_glueError;

// Needs the lock, which alone guards s_glue: a C++ mutex held across Python
// code would deadlock, since the interpreter hands the lock to other threads
// while that code runs. Two threads may both build the adapter; the first to
// finish wins and the engine's own import is guarded by Python.
py::object *glue(std::string *error)
{
    if (!s_glue && s_glueError.empty()) {
        try {
            py::module_ module = py::module_::import("types").attr("ModuleType")("quillow_glue");
            py::exec(kGlue, module.attr("__dict__"));
            if (!s_glue) {
                s_glue = new py::object(module);
                // Which engine runs matters for every report about a site.
                py::tuple id = module.attr("identity")();
                traceLine("yt-dlp " + py::str(id[0]).cast<std::string>() + " loaded from " +
                          py::str(id[1]).cast<std::string>());
            }
        } catch (py::error_already_set &e) {
            if (!s_glue) {
                s_glueError = exceptionText(e);
                traceLine("yt-dlp could not be loaded: " + s_glueError);
            }
        }
    }
    if (!s_glue && error)
        *error = s_glueError;
    return s_glue;
}

QString oneLine(const std::string &text)
{
    return QString::fromUtf8(text.c_str()).simplified();
}

void trace(const EngineFailure &failure)
{
    traceLine(failure.message.toUtf8().toStdString());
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

// The output template "<folder>/<name template>": the folder goes to the
// engine literally, only the name is a template. No "/" means no folder.
struct SplitTemplate {
    std::optional<QString> folder;
    QString name;
};
SplitTemplate splitTemplate(const QString &outtmpl)
{
    const int slash = outtmpl.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {std::nullopt, outtmpl};
    return {slash == 0 ? QStringLiteral("/") : outtmpl.left(slash), outtmpl.mid(slash + 1)};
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
    default:
        return py::str(value.toString().toStdString());
    }
}

} // namespace

struct MediaEngine::Impl {
    QVariantMap settings;
    EngineInstance instance;
    std::function<void(const ProgressRecord &)> callback;
    py::object ydl;  // touched only with the lock held
    py::object info; // the record of the last extraction

    bool open(EngineFailure *failure);
    py::dict params() const;
    bool pythonFailure(py::error_already_set &e, EngineFailure *failure);
};

void MediaEngine::startInterpreter()
{
    if (s_started.exchange(true))
        return;
    // UTF-8 mode: under the C locale the engine would rewrite titles in file names.
    PyPreConfig pre;
    PyPreConfig_InitPythonConfig(&pre);
    pre.utf8_mode = 1;
    if (PyStatus_Exception(Py_PreInitialize(&pre)))
        return;

    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.install_signal_handlers = 0;
    config.parse_argv = 0;
#ifdef QUILLOW_PYTHON_EXECUTABLE
    // Find the standard library of the Python we were built against, not of
    // whatever python3 comes first on PATH.
    if (QFile::exists(QStringLiteral(QUILLOW_PYTHON_EXECUTABLE)))
        PyConfig_SetBytesString(&config, &config.program_name, QUILLOW_PYTHON_EXECUTABLE);
#endif
    try {
        py::initialize_interpreter(&config, 0, nullptr, false);
    } catch (const std::exception &e) {
        std::fprintf(stdout, "engine: interpreter failed to start: %s\n", e.what());
        std::fflush(stdout);
        return;
    }
    // pybind11 must set up its per-thread bookkeeping here, on the thread
    // that owns the main thread state; set up first from a worker thread it
    // would keep a thread state that is freed right after.
    py::detail::get_internals();
    const QByteArray userEngine = qgetenv("QUILLOW_ENGINE_PATH");
    if (!userEngine.isEmpty()) {
        try {
            py::module_::import("sys").attr("path").attr("insert")(0, py::str(userEngine.toStdString()));
        } catch (py::error_already_set &) {
        }
    }
    s_usable = true;
    // From here on the GUI thread never holds the lock.
    PyEval_SaveThread();
}

void MediaEngine::warmUpAsync()
{
    if (!s_usable)
        return;
    {
        std::lock_guard<std::mutex> lock(warmUpState().mutex);
        if (warmUpState().running)
            return;
        warmUpState().running = true;
    }
    std::thread([] {
        {
            py::gil_scoped_acquire gil;
            try {
                if (py::object *g = glue(nullptr)) {
                    const std::string skipped = py::str(g->attr("warm_up")()).cast<std::string>();
                    if (!skipped.empty())
                        traceLine("warm-up skipped: " + skipped);
                }
            } catch (py::error_already_set &e) {
                traceLine("warm-up skipped: " + exceptionText(e));
            } catch (const std::exception &e) {
                traceLine(std::string("warm-up skipped: ") + e.what());
            }
        }
        WarmUpState &w = warmUpState();
        std::lock_guard<std::mutex> lock(w.mutex);
        w.running = false;
        w.done.notify_all();
    }).detach();
}

void MediaEngine::expectStart()
{
    std::lock_guard<std::mutex> lock(warmUpState().mutex);
    warmUpState().starting = true;
}

void MediaEngine::startInBackground()
{
    expectStart();
    std::thread([] {
        startInterpreter();
        // The warm-up takes the waiting calls over before the start lets go of them.
        warmUpAsync();
        WarmUpState &w = warmUpState();
        std::lock_guard<std::mutex> lock(w.mutex);
        w.starting = false;
        w.done.notify_all();
    }).detach();
}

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
        if (d->ydl)
            d->ydl.attr("__exit__")(py::none(), py::none(), py::none());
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
        if (it.key() == QLatin1String("outtmpl"))
            continue;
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
    // ffmpeg ends a merge that ran out of room with success ("Error writing
    // trailer", exit status 0), and the engine then deletes both streams for
    // a broken file. Stopping at the error fails the merge and keeps the
    // streams, so a retry can merge them once there is room.
    py::list stopAtError;
    stopAtError.append("-xerror");
    py::dict ppArgs;
    ppArgs["merger+ffmpeg_o"] = stopAtError;
    p["postprocessor_args"] = ppArgs;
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
    ydl = g->attr("open_instance")(params(), folder ? py::object(py::str(folder->toStdString())) : py::object(py::none()));
    return true;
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
    return fail(failure, kind, oneLine(exceptionText(e)));
}

bool MediaEngine::extract(const QString &url, MediaInfo *info, EngineFailure *failure)
{
    waitForWarmUp(); // also while the interpreter is still starting
    if (!s_usable)
        return fail(failure, EngineFailureKind::EngineMissing, QStringLiteral("engine missing: no interpreter"));
    QByteArray json;
    {
        py::gil_scoped_acquire gil;
        try {
            if (!d->open(failure))
                return false;
            py::tuple result = s_glue->attr("extract")(d->ydl, py::str(url.toStdString()));
            d->info = result[0];
            json = QByteArray::fromStdString(result[1].cast<std::string>());
        } catch (py::error_already_set &e) {
            return d->pythonFailure(e, failure);
        } catch (const std::exception &e) {
            return fail(failure, EngineFailureKind::Other, QString::fromUtf8(e.what()));
        }
    }
    const MediaInfo parsed = mediaInfoFromJson(json);
    d->instance = EngineInstance::fromMediaInfo(parsed);
    if (info)
        *info = parsed;
    if (failure)
        *failure = {};
    return true;
}

EngineInstance MediaEngine::instance() const
{
    return d->instance;
}

void MediaEngine::clearCache()
{
    waitForWarmUp();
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

bool MediaEngine::download(EngineFailure *failure)
{
    waitForWarmUp(); // also while the interpreter is still starting
    if (!s_usable)
        return fail(failure, EngineFailureKind::EngineMissing, QStringLiteral("engine missing: no interpreter"));
    py::gil_scoped_acquire gil;
    try {
        if (!d->open(failure))
            return false;
        if (!d->info)
            return fail(failure, EngineFailureKind::Other, QStringLiteral("nothing extracted to download"));
        py::list hooks;
        if (d->callback) {
            auto callback = d->callback;
            hooks.append(py::cpp_function([callback](py::dict progress) {
                const ProgressRecord record = recordFrom(progress);
                // The callback may wait for minutes in a pause; other
                // downloads and analyses must go on meanwhile.
                py::gil_scoped_release release;
                callback(record);
            }));
        }
        // The instance may exist before the callback was set (clearCache opens it).
        s_glue->attr("set_progress_hooks")(d->ydl, hooks);
        s_glue->attr("download")(d->ydl, d->info);
    } catch (py::error_already_set &e) {
        return d->pythonFailure(e, failure);
    } catch (const std::exception &e) {
        return fail(failure, EngineFailureKind::Other, QString::fromUtf8(e.what()));
    }
    if (failure)
        *failure = {};
    return true;
}
