#pragma once
// Shared by the source files of MediaEngine, and by nothing else. Python's
// headers must come before any Qt header: Qt's `slots` keyword macro clashes
// with a member name inside them.
#include <pybind11/embed.h>

#include <QString>
#include <atomic>
#include <string>

namespace py = pybind11;

namespace engineglue {
extern std::atomic<bool> s_usable;
extern py::object *s_glue; // the adapter module, once the engine is loaded

// The adapter, loading the engine first if need be; the error when it
// cannot be loaded. Needs the lock.
py::object *glue(std::string *error);
// The exception's own text, without the traceback. Needs the lock.
std::string exceptionText(py::error_already_set &e);
void traceLine(const std::string &text);
QString oneLine(const std::string &text);
} // namespace engineglue
