#include "core/session/start_up.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/files/user_folders.h"
#include "core/format/dprint.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"

namespace orvex {

void startUp(const StartUpOptions& options) {
    MyData& data = myData();
    setDebugPrint(false);

    InstrumentMaster::Options masterOptions;
    masterOptions.makeInstrument = options.makeInstrument;
    masterOptions.revision = data.state.revision;
    // The registry makes its first instrument the current one.
    data.orvexMaster = std::make_unique<InstrumentMaster>(std::move(masterOptions));
    Instrument& first = data.orvexMaster->current();
    first.InstrumentName += " - 1";
    first.Description += " - Current";

    std::srand(unsigned(QDateTime::currentSecsSinceEpoch()));

    const QString documents = documentsDirectory();
    QDir::setCurrent(documents);
    QStringList folders = options.documentFolders;
    folders.prepend("emailTemp");
    for (const QString& folder : folders) QDir(documents).mkpath(folder);
    // Left by a write that was cut short (a kill, a power cut): ours, and old enough to be dead.
    jsonStore::removeStaleTemporaries(documents);
    for (const QString& folder : folders) {
        jsonStore::removeStaleTemporaries(QDir(documents).filePath(folder));
    }

    if (loadUserSettings(data.settings)) {
        // A saved folder that has gone since (or never was) is looked for again.
        if (data.settings.activeDirectory.isEmpty() ||
            !QFileInfo(data.settings.activeDirectory).isDir()) {
            data.settings.activeDirectory = getMyDocumentsDirectory();
        }
    } else {
        data.settings.activeDirectory = getMyDocumentsDirectory();
        storeUserSettings(data.settings);
    }

    // Before any link starts: applying saved settings then changes only the model.
    data.orvexMaster->loadSettings();
    if (options.connect) {
        first.connection.address = options.connect->address;
        first.connection.port = options.connect->port;
    }

    for (const auto& instrument : data.orvexMaster->active) {
        if (!instrument->commsStarted()) instrument->startComms();
    }
}

void handleSystemEvent(const QString& type) {
    MyData& data = myData();
    if (type == "applicationExit" || type == "applicationSuspend") {
        if (data.orvexMaster) data.orvexMaster->storeSettings();
    }
}

}  // namespace orvex
