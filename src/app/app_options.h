#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/link/connection.h"

namespace orvex {

// What the command line asks of the application.
struct AppOptions {
    std::optional<Endpoint> connect;  // the first instrument's address, over the saved one
    QString screenshot;               // write a PNG of the first working screen, then quit
    QString error;                    // why the command line could not be read
    bool help = false;
    bool version = false;
    QString helpText;
};

// Whether the arguments ask only for the help or the version, which need no display.
bool asksForHelpOrVersion(const QStringList& arguments);

// Reads "--connect ADDRESS[:PORT]" and "--screenshot FILE" (relative paths are taken from the
// current folder, before start-up moves into the documents directory).
AppOptions parseAppOptions(const QStringList& arguments);

}  // namespace orvex
