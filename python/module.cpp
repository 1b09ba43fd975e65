#include <pybind11/pybind11.h>

#include "core/files/lab_envelope.h"
#include "errors.h"
#include "event_loop.h"
#include "instrument_bindings.h"
#include "settings_bindings.h"

namespace py = pybind11;

// The compiled part of the package orvexq7, whose __init__ gives every name of it. Its types say
// they are orvexq7's, so that repr, help() and pickle name them as users do.
PYBIND11_MODULE(_orvexq7, m) {
    m.doc() =
        "Orvex Q7 stimulators from Python: connect(), download(), upload() and the output, "
        "trigger and relay commands, and configuration files through load() and "
        "Settings.save(). Each call runs the Qt event loop inside until it is done.";
    m.attr("__version__") = ORVEXQ7_VERSION;
    m.attr("DEFAULT_PIN") = ORVEXQ7_DEFAULT_PIN;
    orvex::script::ensureApplication();
    // Read again whenever it changed, so a script sees the lab's file as it is at each call.
    orvex::labEnvelopeFile::install();
    orvex::script::bindErrors(m);
    orvex::script::bindSettings(m);
    orvex::script::bindInstrument(m);
    for (const auto& [name, value] : m.attr("__dict__").cast<py::dict>()) {
        if (py::isinstance<py::type>(value)) py::setattr(value, "__module__", py::str("orvexq7"));
    }
}
