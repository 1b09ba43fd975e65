/*
 * Keeps the list of open instruments, which starts with one entry and which removeActive never
 * empties, together with current_, a non-owning pointer into that list. Saving turns each open
 * instrument into a settings snapshot inside one JSON record. Loading reads that record back,
 * applies entries to instruments by position and opens more when the list is too short. Saved
 * records found in the same file are not turned into instruments but written out as separate
 * configuration files. Without a settings file, a bundled resource supplies the first instrument's
 * starting values.
 */
#include "core/model/instrument_master.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <algorithm>

#include "core/storage/config_file.h"
#include "core/storage/directories.h"
#include "core/storage/json_store.h"
#include "core/util/platform.h"

namespace orvex {

InstrumentMaster::InstrumentMaster() : InstrumentMaster(Options{}) {}

// Other methods use active.front() unchecked, so the list gets its first instrument here. Unlike
// addActive, this does not call startComms.
InstrumentMaster::InstrumentMaster(Options options) : options_(std::move(options)) {
    active.push_back(makeInstrument());
    active.front()->checkInStep = true;
    current_ = active.front().get();
}

std::unique_ptr<Instrument> InstrumentMaster::makeInstrument() const {
    // A supplied factory replaces the default construction entirely, so options_.path is then not
    // applied here.
    if (options_.makeInstrument) return options_.makeInstrument();
    Instrument::Options instrumentOptions;
    instrumentOptions.path = options_.path;
    return std::make_unique<Instrument>(std::move(instrumentOptions));
}

// The endpoint must be set before startComms, so that communication starts with the right address.
// The returned reference survives later growth of the list, because the vector holds pointers and
// the instrument itself does not move.
Instrument& InstrumentMaster::addActive(std::optional<Endpoint> endpoint) {
    active.push_back(makeInstrument());
    Instrument& instrument = *active.back();
    instrument.checkInStep = true;
    if (endpoint) {
        instrument.connection.address = endpoint->address;
        instrument.connection.port = endpoint->port;
    }
    instrument.startComms();
    return instrument;
}

void InstrumentMaster::removeActive(std::optional<size_t> position) {
    if (active.size() <= 1) return;
    // Without a position the last instrument goes; a position past the end is ignored.
    const size_t index = position.value_or(active.size() - 1);
    if (index >= active.size()) return;
    // current_ must move before the erase destroys its target. The left neighbour takes over, or
    // the right one for the first entry: removing 2 of 0..2 selects 1, while removing 0 selects 1,
    // which then becomes position 0.
    if (active[index].get() == current_) current_ = active[index > 0 ? index - 1 : 1].get();
    active[index]->stopComms();
    active.erase(active.begin() + qsizetype(index));
}

bool InstrumentMaster::setCurrent(const Instrument* instrument) {
    // Only addresses are compared, so the argument is never dereferenced. A pointer that matches
    // no open instrument leaves current_ unchanged.
    const auto found = std::find_if(active.begin(), active.end(), [instrument](const auto& open) {
        return open.get() == instrument;
    });
    if (found == active.end()) return false;
    current_ = found->get();
    return true;
}

Instrument& InstrumentMaster::addStored() {
    // A stored instrument is only held: no startComms, and checkInStep is left as constructed.
    stored.push_back(makeInstrument());
    return *stored.back();
}

void InstrumentMaster::removeStored(size_t position) {
    if (position < stored.size()) stored.erase(stored.begin() + qsizetype(position));
}

QJsonObject InstrumentMaster::settingsRecord() const {
    QJsonArray snapshots;
    for (const auto& instrument : active) snapshots.append(instrument->getSettings().toJson());
    QJsonObject record;
    record.insert("date", QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    record.insert("version", options_.revision);
    record.insert("build", buildIdentifier());
    record.insert("platformName", platformName());
    record.insert("active", snapshots);
    // Written empty whatever the stored list holds, so loading this record again yields nothing to
    // migrate.
    record.insert("stored", QJsonArray());
    return record;
}

bool InstrumentMaster::storeSettings() const {
    return jsonStore::saveTable(settingsRecord(),
                                QDir(documentsDirectory()).filePath(kSettingsFile));
}

void InstrumentMaster::loadSettings() {
    const QString documents = documentsDirectory();
    const QString path = QDir(documents).filePath(kSettingsFile);
    if (QFile::exists(path)) {
        // An unreadable file leaves the first instrument as it is.
        const auto record = jsonStore::loadTable(path);
        if (!record) return;
        // Instruments are set up first; what applySettings returns are the saved records still to
        // be written as files.
        migrateSavedRecords(applySettings(*record));
        return;
    }
    const QString resource = QDir(resourceDirectory()).filePath(kNewInstrumentResource);
    if (const auto bytes = jsonStore::readFile(resource)) {
        if (const auto snapshot = jsonStore::parseObject(*bytes)) {
            // Reached only when no settings file exists. If the resource is missing or does not
            // parse, the instrument keeps its constructed values.
            active.front()->setMenuVals(SettingsSnapshot::fromJson(*snapshot));
        }
    }
}

std::vector<SettingsSnapshot> InstrumentMaster::applySettings(const QJsonObject& record) {
    // An object under "current" marks the older layout, which describes a single instrument;
    // otherwise the "active" list is used.
    if (record.value("current").isObject())
        applyOlderLayout(record);
    else
        applyActiveList(record);
    // An array under "saved" wins over "stored". If neither is an array, toArray gives an empty
    // list and nothing is migrated.
    const char* key = record.value("saved").isArray() ? "saved" : "stored";
    std::vector<SettingsSnapshot> saved;
    for (const QJsonValue& entry : record.value(key).toArray()) {
        if (entry.isObject()) saved.push_back(SettingsSnapshot::fromJson(entry.toObject()));
    }
    return saved;
}

void InstrumentMaster::applyOlderLayout(const QJsonObject& record) {
    Instrument& first = *active.front();
    first.setMenuVals(SettingsSnapshot::fromJson(record.value("current").toObject()));
    const auto settings =
        jsonStore::loadTable(QDir(documentsDirectory()).filePath("settings.json"));
    // In the older layout the address comes from a second file. It is set after setMenuVals, and
    // only when it is a string; the port is not touched.
    if (settings && settings->value("ipaddress").isString()) {
        first.connection.address = settings->value("ipaddress").toString();
    }
}

void InstrumentMaster::applyActiveList(const QJsonObject& record) {
    const QJsonArray entries = record.value("active").toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries[i].isObject()) continue;
        const SettingsSnapshot snapshot = SettingsSnapshot::fromJson(entries[i].toObject());
        // The saved endpoint comes first: the first attempt must not reach another instrument.
        std::optional<Endpoint> endpoint;
        // Half an endpoint is enough: a snapshot with only a port gets the default address from
        // Instrument::Options, and the reverse. With neither, no endpoint is imposed.
        if (snapshot.connection && (snapshot.connection->address || snapshot.connection->port)) {
            Instrument::Options instrumentDefaults;
            endpoint = Endpoint{snapshot.connection->address.value_or(instrumentDefaults.address),
                                snapshot.connection->port.value_or(instrumentDefaults.port)};
        }
        // Decided before addActive lengthens the list, since the test below must still know
        // whether this instrument was just created and already has its endpoint.
        const bool adding = size_t(i) >= active.size();
        Instrument& instrument = adding ? addActive(endpoint) : *active[size_t(i)];
        if (!adding && endpoint) {
            instrument.connection.address = endpoint->address;
            instrument.connection.port = endpoint->port;
        }
        instrument.setMenuVals(snapshot);
    }
}

void InstrumentMaster::migrateSavedRecords(const std::vector<SettingsSnapshot>& snapshots) {
    if (snapshots.empty()) return;
    const QString documents = documentsDirectory();
    for (const SettingsSnapshot& snapshot : snapshots) {
        // Records of one description migrated within the same second get distinct names, so
        // none replaces another.
        QString filename = configFile::generateFilename(snapshot);
        const QString stem = filename.chopped(configFile::kExtension.size());
        // Each record is saved before the next name is chosen, so the check also sees files from
        // this loop. A taken stem "A" gives "A-2", then "A-3", with the extension kept last.
        for (int n = 2; QFile::exists(configFile::getPath(filename, documents)); ++n) {
            filename = QString("%1-%2%3").arg(stem).arg(n).arg(configFile::kExtension);
        }
        configFile::saveTable(snapshot, filename, documents);
    }
}

}  // namespace orvex
