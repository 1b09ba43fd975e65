/*
 * Finds the user's profile folder from the environment and builds on it the folder for local
 * export and import, creating the application's subfolder when Documents exists.
 */
#include "core/storage/user_folders.h"

#include <QDir>
#include <QFileInfo>

#include "core/util/platform.h"

namespace orvex {

std::optional<QString> getUserDirectory() {
    if (platformName() == "Win") {
        const QString appdata = qEnvironmentVariable("appdata");
        const qsizetype cut = appdata.indexOf("AppData");
        // The cut keeps the trailing separator: "C:\Users\me\AppData\Roaming" gives
        // "C:\Users\me\", to which "Documents\" is then added directly.
        return cut < 0 ? appdata : appdata.left(cut);
    }
    // Linux follows the macOS rule, so the Documents location has a folder behind it.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return std::nullopt;
    return home;
}

QString getMyDocumentsDirectory() {
    const auto user = getUserDirectory();
    if (!user) return "";
    const QString documents =
        platformName() == "Win" ? *user + "Documents\\" : *user + "/Documents/";
    if (!QFileInfo(documents).isDir()) return documents;
    QDir(documents).mkpath("Orvex Q7");
    return documents + "Orvex Q7";
}

}  // namespace orvex
