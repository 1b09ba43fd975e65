#pragma once

#include <pybind11/pybind11.h>

namespace orvex::script {

// Instrument and connect(): the blocking calls, each with the event loop run inside.
void bindInstrument(pybind11::module_& module);

}  // namespace orvex::script
