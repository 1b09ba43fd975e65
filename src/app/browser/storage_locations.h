#pragma once

#include <QString>

#include "core/files/export_functions.h"
#include "core/model/settings_snapshot.h"
#include "dropbox/dropbox_export.h"

// The home screen's locations where they differ by how Dropbox is reached: through the desktop
// program's local folder the core's exports suffice; without it the web client keeps
// "dropboxTemp" in step with the app folder. The core knows nothing of the web client, so the
// choice is made here.
namespace orvex::storageLocations {

// The folder the Dropbox location lists and stores into.
QString dropboxDirectory();

// Fetches the app folder into the local copy; with the desktop program there is nothing to
// fetch and the listener runs at once with done.
void refreshDropbox(DropboxListener listener);

// Stores into the Dropbox location. With the web client the file lists at once and uploads
// 500 ms later, and the listener hears how the upload ended; otherwise it is not called.
exportFunctions::StoreResult dropboxExport(const SettingsSnapshot& snapshot,
                                           DropboxListener listener, DropboxProgress progress);

// Removes a listed file; one in the web client's local copy goes from the app folder too. The
// listener runs once, with done or a message.
void removeFile(const QString& folder, const QString& filename, DropboxListener listener);

}  // namespace orvex::storageLocations
