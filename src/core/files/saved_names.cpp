/*
 * Finds an instrument's saved name by scanning the "active" list of instrumentSettings.json; the
 * first entry with the endpoint's address and port and a name that is not empty wins.
 */
#include "core/files/saved_names.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "core/files/directories.h"
#include "core/files/json_store.h"

namespace orvex {

std::optional<QString> savedInstrumentName(const Endpoint& endpoint) {
    const QString path = QDir(documentsDirectory()).filePath("instrumentSettings.json");
    const auto bytes = jsonStore::readFile(path);
    if (!bytes) return std::nullopt;
    const auto saved = jsonStore::parseObject(*bytes);
    if (!saved) return std::nullopt;
    for (const QJsonValue& entry : saved->value("active").toArray()) {
        const QJsonObject instrument = entry.toObject();
        const QJsonObject connection = instrument.value("connection").toObject();
        // A port that is missing or not a number counts as 23, so an entry with just an address
        // matches an endpoint on port 23. Addresses are compared as text.
        const bool same = connection.value("address").toString() == endpoint.address &&
                          connection.value("port").toInt(23) == endpoint.port;
        const QString name = instrument.value("InstrumentName").toString();
        if (same && !name.isEmpty()) return name;
    }
    return std::nullopt;
}

}  // namespace orvex
