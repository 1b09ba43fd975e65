#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace orvex::jsonSalvage {

// The readable parts of a JSON text that does not parse, as a text that does: a string value
// holding invalid UTF-8 or a bad escape, and a number or word that JSON does not know ("NaN",
// "1e999"), become null, so that each costs only its own field; a text that is cut short or
// breaks off keeps every member and element completed before the break, with its open records
// and lists closed. Empty when not even the start of a value could be read.
QByteArray repair(const QByteArray& bytes);

// The object that `repair` makes of the text, or nothing when it makes no object.
std::optional<QJsonObject> salvageObject(const QByteArray& bytes);

}  // namespace orvex::jsonSalvage
