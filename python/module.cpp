#include <pybind11/pybind11.h>

#include "errors.h"
#include "event_loop.h"
#include "instrument_bindings.h"
#include "settings_bindings.h"

PYBIND11_MODULE(orvexq7, m) {
    m.doc() =
        "Orvex Q7 stimulators from Python: connect(), download(), upload() and the output, "
        "trigger and relay commands, and configuration files through load() and "
        "Settings.save(). Each call runs the Qt event loop inside until it is done.";
    m.attr("__version__") = ORVEXQ7_VERSION;
    m.attr("DEFAULT_PIN") = ORVEXQ7_DEFAULT_PIN;
    orvex::script::ensureApplication();
    orvex::script::bindErrors(m);
    orvex::script::bindSettings(m);
    orvex::script::bindInstrument(m);
}
