#pragma once

#include <pybind11/pybind11.h>

namespace orvex::script {

// Orvexq7Error and one subclass per ErrorKind, raised for a ScriptError.
void bindErrors(pybind11::module_& module);

}  // namespace orvex::script
