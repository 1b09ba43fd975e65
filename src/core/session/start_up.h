#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/link/connection.h"

namespace orvex {

class Instrument;

struct StartUpOptions {
    // The first instrument's address, instead of the saved one.
    std::optional<Endpoint> connect;
    // Makes each instrument; tests give them scripted links.
    std::function<std::unique_ptr<Instrument>()> makeInstrument;
    // Folders in the documents directory made at start and cleared of dead temporary files,
    // besides "emailTemp" (the application adds its cloud store's local copy).
    QStringList documentFolders;
};

// Brings the state store up: registry and first instrument, documents folders, user settings,
// saved instruments, and every instrument's communications. The layout metrics are the
// application's own.
void startUp(const StartUpOptions& options);

// "applicationStart", "applicationExit", "applicationSuspend" or "applicationResume".
void handleSystemEvent(const QString& type);

}  // namespace orvex
