/*
 * Moves user settings between memory and settings.json in the documents directory. Loading merges
 * whatever readSettingsFile recovered and stores at once if a secret key was among it; storing
 * first asks mayReplaceSettingsFile, then writes, and posts a notice on failure.
 */
#include "core/files/settings_file.h"

#include <QCoreApplication>
#include <QDir>

#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/files/settings_reader.h"
#include "core/files/user_settings.h"
#include "core/util/status_notices.h"

namespace orvex {

bool loadUserSettings(UserSettings& settings) {
    const QString path = QDir(documentsDirectory()).filePath(kUserSettingsFile);
    const SettingsRead read = readSettingsFile(path, jsonStore::kMaxFileBytes);
    if (read.state == SettingsRead::State::Missing) return false;
    // A partial record is merged as well, so true means that a file was there, not that it was
    // whole.
    settings.merge(read.record);
    // Secrets leave the file at once: it is written again without them.
    bool secret = false;
    for (auto it = read.record.begin(); it != read.record.end(); ++it) {
        if (isSecretKey(it.key())) secret = true;
    }
    // toJson leaves out what merge put into secrets, so the values stay in memory but not in the
    // new file.
    if (secret) storeUserSettings(settings);
    return true;
}

bool storeUserSettings(const UserSettings& settings) {
    const QString path = QDir(documentsDirectory()).filePath(kUserSettingsFile);
    // Stands when replacing is refused; a failed write puts its own reason here instead.
    QString error =
        QCoreApplication::translate("orvex::SettingsFile", "the unreadable file could not be kept");
    if (mayReplaceSettingsFile(path)) {
        const jsonStore::WriteResult written = jsonStore::saveTable(settings.toJson(), path);
        if (written) return true;
        error = written.error;
    }
    StatusNotices::post(
        QCoreApplication::translate("orvex::SettingsFile", "Could not save settings: %1")
            .arg(error));
    return false;
}

}  // namespace orvex
