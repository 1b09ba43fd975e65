#pragma once

#include <pybind11/pybind11.h>

#include <QJsonObject>

#include "core/model/setting_field.h"

namespace orvex::script {

// None for an absent value; a whole count as an int.
pybind11::object toPython(const SettingValue& value, bool count = false);
// A JSON object as the dict that Python's json module reads from it.
pybind11::object toPython(const QJsonObject& object);

}  // namespace orvex::script
