/*
 * Works out where the app folder's files live on this machine, either the desktop program's copy
 * or the web client's own one, and asks for the directory to be made before returning its path.
 */
#include "dropbox/dropbox_folders.h"

#include <QDir>
#include <QFileInfo>

#include "core/files/directories.h"
#include "core/files/user_folders.h"
#include "core/util/platform.h"

namespace orvex::dropbox {

std::optional<QString> desktopFolder() {
    const auto home = getUserDirectory();
    if (!home || home->isEmpty()) return std::nullopt;
    const QString platform = platformName();
    // On Linux, a home with no "Dropbox" entry, or with a plain file of that name, gives nothing.
    const bool desktopProgram = platform == "Win" || platform == "Mac OS X" ||
                                QFileInfo(QDir(*home).filePath("Dropbox")).isDir();
    if (!desktopProgram) return std::nullopt;
    const QString folder = QDir(*home).filePath("Dropbox/Apps/Orvex Q7");
    QDir().mkpath(folder);
    return folder;
}

QString tempDirectory() {
    const QString folder = QDir(documentsDirectory()).filePath(kTempFolder);
    QDir().mkpath(folder);
    return folder;
}

}  // namespace orvex::dropbox
