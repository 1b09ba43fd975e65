#include "core/model/field_table.h"

#include <cmath>

#include "core/protocol/wire_format.h"

namespace orvex {

std::optional<double> readJsonNumber(const QJsonValue& value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number)) return number;
        return std::nullopt;
    }
    if (value.isString()) return parseNumber(value.toString());
    return std::nullopt;
}

std::optional<QString> readJsonText(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    return std::nullopt;
}

std::optional<QJsonValue> readJsonNumberOrText(const QJsonValue& value) {
    if (value.isString()) return value;
    // A whole number in a file may be read exactly beyond what a double holds; what is kept
    // is what a save writes back, so a file read and saved again reads as it did.
    if (value.isDouble()) return QJsonValue(value.toDouble());
    return std::nullopt;
}

QString enumerationName(const Enumeration& values, double number) {
    if (auto name = values.nameOf(number)) return *name;
    return "#" + QString::number(number, 'g', 15);
}

// A setting without a value writes no key, so it reads back as missing.
void putJson(QJsonObject& record, const char* key, const SettingValue& value) {
    if (const QString* text = std::get_if<QString>(&value))
        record.insert(QLatin1String(key), *text);
    else if (const double* number = std::get_if<double>(&value))
        record.insert(QLatin1String(key), *number == 0 ? 0.0 : *number);
}

}  // namespace orvex
