/*
 * Builds the module's Python exception classes and turns a ScriptError that leaves a binding into
 * the class of its kind. addClass makes one class and publishes it on the module, bindErrors
 * records it in a table shared by ErrorKind, and the translator looks it up there when a call
 * fails. The table is filled in order, since some classes take an earlier entry as their base.
 */
#include "errors.h"

#include <map>

#include "script_error.h"

namespace py = pybind11;

namespace orvex::script {

namespace {

// The classes live as long as the interpreter; they are never released.
std::map<ErrorKind, PyObject*>& classes() {
    // A static rather than a captured map: pybind11 takes the translator as a plain function
    // pointer, which a lambda with captures cannot become.
    static std::map<ErrorKind, PyObject*> byKind;
    return byKind;
}

PyObject* addClass(py::module_& m, const char* name, PyObject* base, const char* doc,
                   PyObject* builtin = nullptr) {
    // Python requires a dotted name here; the part before the last dot becomes the class's
    // __module__.
    const std::string qualified = std::string("orvexq7.") + name;
    // With a built-in beside the module's own base, `except TimeoutError` catches it too.
    py::object bases = py::reinterpret_borrow<py::object>(base);
    if (builtin) bases = py::make_tuple(py::handle(base), py::handle(builtin));
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
    if (!type) throw py::error_already_set();
    // The attribute takes its own reference. The one PyErr_NewExceptionWithDoc returned stays with
    // the pointer in the table, so deleting the name from the module leaves the translator a live
    // class.
    m.attr(name) = py::handle(type);
    return type;
}

}  // namespace

void bindErrors(py::module_& m) {
    PyObject* base = addClass(m, "Orvexq7Error", PyExc_RuntimeError,
                              "Any failure of an instrument call; its text is orvexq7ctl's.");
    auto& byKind = classes();
    byKind[ErrorKind::General] = base;
    byKind[ErrorKind::BadPin] =
        addClass(m, "BadPin", base, "The instrument takes another PIN (\"BAD PIN\").");
    byKind[ErrorKind::Unreachable] = addClass(
        m, "Unreachable", base, "Nothing answers at the address and port.", PyExc_ConnectionError);
    byKind[ErrorKind::Timeout] = addClass(
        m, "Timeout", base, "The call was not done within the timeout; the link is closed.",
        PyExc_TimeoutError);
    byKind[ErrorKind::NotConfirmed] = addClass(
        m, "NotConfirmed", base,
        "The instrument calls the output dangerous and allow_dangerous_output was not given.");
    byKind[ErrorKind::LinkDropped] =
        addClass(m, "LinkDropped", base,
                 "The link dropped before the instrument answered; nothing that starts the "
                 "output is ever sent again on the next connection.",
                 PyExc_ConnectionError);
    // LinkDropped must be in the table by now: operator[] would otherwise insert a null base, and
    // Python would quietly derive this class from Exception.
    byKind[ErrorKind::InterruptedUpload] =
        addClass(m, "InterruptedUpload", byKind[ErrorKind::LinkDropped],
                 "The link dropped during an upload: every setting was sent again on the new "
                 "connection, but the output was not started.");
    byKind[ErrorKind::SettingsDiffer] =
        addClass(m, "SettingsDiffer", base,
                 "The read-back after an upload found other settings; the text lists them.");
    byKind[ErrorKind::NotConfigurationFile] =
        addClass(m, "NotConfigurationFile", base, "load() was given another kind of file.");
    byKind[ErrorKind::MissingFile] =
        addClass(m, "MissingFile", byKind[ErrorKind::NotConfigurationFile],
                 "load() was given a path where there is no file.", PyExc_FileNotFoundError);
    byKind[ErrorKind::OperatorLog] = addClass(
        m, "OperatorLogError", base,
        "The call was done, but the operator log could not be written; the text says what was "
        "done and why (\"stopped; the operator log could not be written: ...\").");
    byKind[ErrorKind::TimingProblem] =
        addClass(m, "TimingProblem", base,
                 "The settings cannot play as drawn (Settings.timing_problems() lists why) and "
                 "allow_timing_problems was not given; nothing was sent.");
    byKind[ErrorKind::EnvelopeBreach] =
        addClass(m, "EnvelopeBreach", base,
                 "The settings exceed their envelope or the lab-wide one "
                 "(Settings.envelope_breaches() lists why); nothing was sent. There is no "
                 "override: change the settings or the envelope.");

    py::register_exception_translator([](std::exception_ptr error) {
        try {
            // Any other exception leaves the lambda again, and pybind11 offers it to the next
            // translator.
            if (error) std::rethrow_exception(error);
        } catch (const ScriptError& e) {
            // at() throws for a kind without a class, so a new ErrorKind needs its entry above.
            PyErr_SetString(classes().at(e.kind()), e.what());
        }
    });
}

}  // namespace orvex::script
