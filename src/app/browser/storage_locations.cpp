#include "app/browser/storage_locations.h"

#include <QDir>

#include "core/files/config_file.h"

namespace orvex::storageLocations {

namespace {

bool inLocalCopy(const QString& folder) {
    return dropboxWebClientInUse() &&
           QDir::cleanPath(folder) == QDir::cleanPath(dropboxTempDirectory());
}

}  // namespace

QString dropboxDirectory() {
    return dropboxWebClientInUse() ? dropboxTempDirectory()
                                   : exportFunctions::getDropboxDirectory();
}

void refreshDropbox(DropboxListener listener) {
    if (!dropboxWebClientInUse()) return listener({true, {}, {}, {}});
    refreshDropboxTempDirectory(std::move(listener));
}

exportFunctions::StoreResult dropboxExport(const SettingsSnapshot& snapshot,
                                           DropboxListener listener, DropboxProgress progress) {
    if (!dropboxWebClientInUse()) return exportFunctions::dropboxExport(snapshot);
    exportFunctions::StoreResult result;
    result.folder = dropboxTempDirectory();
    const auto name = orvex::dropboxExport(snapshot, std::move(listener), std::move(progress));
    result.stored = name.has_value();
    result.filename = name.value_or(configFile::generateFilename(snapshot));
    return result;
}

void removeFile(const QString& folder, const QString& filename, DropboxListener listener) {
    if (inLocalCopy(folder)) return removeDropboxFile(filename, std::move(listener));
    const bool removed = exportFunctions::removeFile(folder, filename);
    listener({removed, {}, {}, {}});
}

}  // namespace orvex::storageLocations
