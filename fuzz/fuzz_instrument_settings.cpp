// Arbitrary bytes read as the saved "instrumentSettings.json" at start-up.
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "core/model/instrument_master.h"
#include "core/storage/directories.h"
#include "core/storage/json_store.h"
#include "fuzz_app.h"
#include "null_transport.h"

namespace {

// Writes each input to a settings file and has a new InstrumentMaster load it, building its
// instruments through offlineInstrument. The temporary folder is made on the first input and
// shared by the whole run, so whatever a load leaves there has to be cleared before the next
// input.
orvex::InstrumentMaster::Options offlineInstruments() {
    orvex::InstrumentMaster::Options options;
    options.makeInstrument = orvex::fuzz::offlineInstrument;
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvex::fuzz::ensureApplication();
    static QTemporaryDir documents;
    // A static initializer, so the folder is set once, on the first input and before any master
    // exists.
    static const bool pointed = [] {
        qputenv("ORVEXQ7_DOCUMENTS_DIR", documents.path().toUtf8());
        orvex::setResourceDirectory(documents.path());
        return true;
    }();
    (void)pointed;

    const QString path = QDir(documents.path()).filePath("instrumentSettings.json");
    orvex::jsonStore::writeFileWhole(
        path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    orvex::InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    for (const auto& instrument : master.active) {
        instrument->getCoords();
        instrument->checkTrainParameters();
        instrument->stopComms();
    }
    // Migrated records must not pile up between runs.
    for (const QString& file : QDir(documents.path()).entryList({"*.orvexq7"}, QDir::Files)) {
        // The settings file itself can stay, as the next input replaces it.
        QFile::remove(QDir(documents.path()).filePath(file));
    }
    return 0;
}
