// Starting the interpreter and loading the engine: part of MediaEngine, the
// only code that touches Python.
#include "engine/mediaengine_p.h"

#include "engine/enginemarks.h"
#include "engine/enginesources.h"
#include "engine/jsruntimefinder.h"
#include "engine/mediaengine.h"
#include "engine/warmupgate.h"
#include "platform/cookiefolder.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace {
// The adapter between our calls and yt-dlp is the Python package in adapter/,
// compiled in at build time. Kept in Python because it subclasses an engine
// class; everything that crosses back is plain data. loader.py finds the engine.
#include "engine_adapter_py.h"
#include "engine_loader_py.h"
} // namespace

namespace engineglue {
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

void traceLine(const std::string &text)
{
    const std::string line = "engine: " + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

py::object *s_glue = nullptr; // leaked on purpose: never released after exit starts
} // namespace engineglue

namespace {
std::atomic<bool> s_started{false};
std::string s_glueError;
std::optional<JsRuntime> s_runtime; // found before the interpreter starts

py::module_ moduleFrom(const char *name, const char *code)
{
    py::module_ module = py::module_::import("types").attr("ModuleType")(name);
    py::exec(code, module.attr("__dict__"));
    return module;
}

// Makes the package's modules in the order of the table, each entered in
// sys.modules under the package's name before it runs, so that the relative
// imports of those after it find it; the package's own __init__ comes last.
template <std::size_t N>
py::module_ packageFrom(const char *name, const EmbeddedModule (&modules)[N])
{
    const py::object moduleType = py::module_::import("types").attr("ModuleType");
    py::dict loaded = py::module_::import("sys").attr("modules");
    py::module_ package = moduleType(name);
    package.attr("__path__") = py::list();
    package.attr("__package__") = name;
    loaded[name] = package;
    for (const EmbeddedModule &module : modules) {
        if (std::strcmp(module.name, "__init__") == 0) {
            py::exec(module.source, package.attr("__dict__"));
            continue;
        }
        const std::string fullName = std::string(name) + '.' + module.name;
        py::module_ part = moduleType(fullName);
        part.attr("__package__") = name;
        loaded[fullName.c_str()] = part;
        py::exec(module.source, part.attr("__dict__"));
        package.attr(module.name) = part;
    }
    return package;
}

py::str text(const QString &value)
{
    return py::str(value.toStdString());
}
} // namespace

namespace engineglue {

// Loads the engine from the first place that works, then the adapter. Needs
// the lock, which alone guards s_glue; the start calls it before any other
// thread may take the lock, since trying one place after another changes
// the module path and the loaded modules for the whole interpreter.
py::object *glue(std::string *error)
{
    if (!s_glue && s_glueError.empty()) {
        try {
            py::list sources;
            const QList<EngineSource> places = EngineSources::fromEnvironment();
            for (const EngineSource &source : places)
                sources.append(py::make_tuple(source.path.isEmpty() ? py::object(py::none()) : text(source.path),
                                              text(source.what)));
            py::module_ loader = moduleFrom("quillow_loader", kLoader);
            // Marked before the import: another copy's update must not delete
            // the file this one goes on reading from.
            EngineMarks::markBeforeLoading(places);
            py::object result;
            try {
                result = loader.attr("load")(sources);
            } catch (py::error_already_set &) {
                EngineMarks::keepOnly(QString());
                throw;
            }
            EngineMarks::keepOnly(QString::fromStdString(py::str(result[py::int_(1)]).cast<std::string>()));
            const std::string loaded = py::str(loader.attr("describe")(result));
            py::module_ module = packageFrom("quillow_glue", kAdapter);
            s_glue = new py::object(module);
            // Where the instances' private copies of the user's cookies go.
            module.attr("use_cookie_folder")(text(CookieFolder::open()));
            // Which engine runs, and with what, matters for every report about a site.
            const std::string runtime = py::str(
                s_runtime ? module.attr("use_js_runtime")(text(s_runtime->name), text(s_runtime->path),
                                                          text(s_runtime->version))
                          : module.attr("use_js_runtime")(py::none(), py::none(), py::none()));
            const std::string signin = py::str(module.attr("signin_note")());
            traceLine(loaded + "; " + runtime + (signin.empty() ? "" : "; " + signin));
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
} // namespace engineglue

using namespace engineglue;

namespace {
// The embedded interpreter, configured alike for the program and for
// checking an engine file. Leaves the lock with the calling thread.
bool startPython()
{
    // UTF-8 mode: under the C locale the engine would rewrite titles in file names.
    PyPreConfig pre;
    PyPreConfig_InitPythonConfig(&pre);
    pre.utf8_mode = 1;
    if (PyStatus_Exception(Py_PreInitialize(&pre)))
        return false;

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
        traceLine(std::string("interpreter failed to start: ") + e.what());
        return false;
    }
    // pybind11 must set up its per-thread bookkeeping here, on the thread
    // that owns the main thread state; set up first from a worker thread it
    // would keep a thread state that is freed right after.
    py::detail::get_internals();
    return true;
}
} // namespace

void MediaEngine::startInterpreter()
{
    if (s_started.exchange(true))
        return;
    // Runs each runtime it meets for its version: before the interpreter,
    // so that nothing waits on it with the lock held.
    s_runtime = JsRuntimeFinder().find();
    if (!startPython())
        return;
    glue(nullptr);
    s_usable = true;
    // From here on the GUI thread never holds the lock.
    PyEval_SaveThread();
}

bool MediaEngine::checkEngine(const QString &file, QString *version, QString *error)
{
    if (s_started.exchange(true) || !startPython()) {
        *error = QStringLiteral("the interpreter did not start");
        return false;
    }
    py::object passedOver;
    try {
        py::module_ loader = moduleFrom("quillow_loader", kLoader);
        passedOver = loader.attr("PassedOver");
        *version = QString::fromStdString(py::str(loader.attr("check")(text(file))).cast<std::string>());
        return true;
    } catch (py::error_already_set &e) {
        // The loader's own refusals say why in plain words.
        *error = oneLine(passedOver && e.matches(passedOver) ? py::str(e.value()).cast<std::string>() : exceptionText(e));
    }
    return false;
}

void MediaEngine::warmUpAsync()
{
    if (!s_usable)
        return;
    if (!WarmUpGate::instance().beginWarmUp())
        return;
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
        WarmUpGate::instance().endWarmUp();
    }).detach();
}

void MediaEngine::expectStart()
{
    WarmUpGate::instance().expectStart();
}

void MediaEngine::startInBackground()
{
    expectStart();
    std::thread([] {
        startInterpreter();
        // The warm-up takes the waiting calls over before the start lets go of them.
        warmUpAsync();
        WarmUpGate::instance().endStart();
    }).detach();
}
