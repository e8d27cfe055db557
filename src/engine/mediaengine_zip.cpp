// Python's headers must come before any Qt header: Qt's `slots` keyword
// macro clashes with a member name inside them.
#include <pybind11/embed.h>

#include "engine/mediaengine.h"

namespace py = pybind11;

// Python's zipfile unpacks what the engine update fetches, so that no zip
// reader of our own is needed.
bool MediaEngine::extractZipMember(const QString &zip, const QString &member, const QString &target, QString *error)
{
    if (!Py_IsInitialized()) {
        if (error)
            *error = QStringLiteral("no interpreter");
        return false;
    }
    py::gil_scoped_acquire gil;
    try {
        py::object archive = py::module_::import("zipfile").attr("ZipFile")(py::str(zip.toStdString()));
        py::object source = archive.attr("open")(py::str(member.toStdString()));
        py::object sink = py::module_::import("builtins").attr("open")(py::str(target.toStdString()), "wb");
        py::module_::import("shutil").attr("copyfileobj")(source, sink, 1 << 20);
        sink.attr("close")();
        source.attr("close")();
        archive.attr("close")();
        return true;
    } catch (py::error_already_set &e) {
        if (error)
            *error = QString::fromUtf8(e.what()).simplified();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return false;
}
