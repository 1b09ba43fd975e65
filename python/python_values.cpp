/*
 * Turns setting values into Python objects by the type they hold, and JSON objects by way of
 * compact text that Python's json module parses.
 */
#include "python_values.h"

#include <QJsonDocument>
#include <cmath>

namespace py = pybind11;

namespace orvex::script {

py::object toPython(const SettingValue& value, bool count) {
    if (const QString* text = std::get_if<QString>(&value)) return py::str(text->toStdString());
    if (const double* number = std::get_if<double>(&value)) {
        // Infinity equals its own truncation; the bound keeps it out of the integer cast.
        if (count && std::trunc(*number) == *number && std::abs(*number) < 1e15)
            return py::int_(static_cast<long long>(*number));
        return py::float_(*number);
    }
    return py::none();
}

py::object toPython(const QJsonObject& object) {
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return py::module_::import("json").attr("loads")(
        py::str(json.constData(), size_t(json.size())));
}

}  // namespace orvex::script
