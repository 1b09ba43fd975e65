// Arbitrary bytes read as the saved "instrumentSettings.json" at start-up, parsed from memory.
#include <QTemporaryDir>

#include "core/files/config_file.h"
#include "core/files/json_salvage.h"
#include "core/files/json_store.h"
#include "core/session/instrument_master.h"
#include "fuzz_app.h"
#include "fuzz_entries.h"
#include "null_transport.h"

namespace orvex::fuzz {

int instrumentSettings(const uint8_t* data, size_t size) {
    ensureApplication();
    // The older layout also reads "settings.json" from the documents folder: an empty one.
    static QTemporaryDir documents;
    static const bool pointed = [] {
        qputenv("ORVEXQ7_DOCUMENTS_DIR", documents.path().toUtf8());
        return true;
    }();
    (void)pointed;
    // Read as start-up reads it: what does not parse whole is salvaged.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto record = jsonStore::parseObject(bytes);
    if (!record) record = jsonSalvage::salvageObject(bytes);
    if (!record) return 0;

    InstrumentMaster::Options options;
    options.makeInstrument = offlineInstrument;
    InstrumentMaster master(std::move(options));
    // The saved records are made into files at start-up: here only their names and contents.
    for (const SettingsSnapshot& saved : master.applySettings(*record)) {
        configFile::generateFilename(saved);
        configFile::encode(saved);
    }
    for (const auto& instrument : master.active) {
        instrument->getCoords();
        instrument->checkTrainParameters();
        instrument->stopComms();
    }
    return 0;
}

}  // namespace orvex::fuzz
