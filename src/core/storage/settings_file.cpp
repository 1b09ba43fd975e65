/*
 * Loads and stores the user settings as one JSON file in the documents directory, the loaded
 * record being merged over the values already in memory.
 */
#include "core/storage/settings_file.h"

#include <QDir>
#include <QFile>

#include "core/app/my_data.h"
#include "core/storage/directories.h"
#include "core/storage/json_store.h"

namespace orvex {

bool loadUserSettings(UserSettings& settings) {
    const QString path = QDir(documentsDirectory()).filePath(kUserSettingsFile);
    if (!QFile::exists(path)) return false;
    if (const auto record = jsonStore::loadTable(path)) settings.merge(*record);
    // True even when the record could not be parsed: startUp() stores fresh settings on false,
    // which would overwrite the damaged file.
    return true;
}

bool storeUserSettings(const UserSettings& settings) {
    return jsonStore::saveTable(settings.toJson(),
                                QDir(documentsDirectory()).filePath(kUserSettingsFile));
}

}  // namespace orvex
