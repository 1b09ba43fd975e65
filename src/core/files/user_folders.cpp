#include "core/files/user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/util/platform.h"

namespace orvex {

std::optional<QString> getUserDirectory() {
    if (platformName() == "Win") {
        const QString appdata = qEnvironmentVariable("appdata");
        const qsizetype cut = appdata.indexOf("AppData");
        return cut < 0 ? appdata : appdata.left(cut);
    }
    // Linux follows the macOS rule, so the Documents location has a folder behind it.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return std::nullopt;
    return home;
}

namespace {

QString platformDocuments() {
    if (platformName() == "Win") {
        const auto user = getUserDirectory();
        return user ? *user + "Documents" : QString();
    }
    // The platform's own answer, which on Linux follows the XDG user folders.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace

QString myDocumentsFolderPath() {
    const QString documents = platformDocuments();
    return documents.isEmpty() ? QString() : QDir(documents).filePath("Orvex Q7");
}

QString getMyDocumentsDirectory() {
    const QString documents = platformDocuments();
    // A folder that is not there is never kept: the next start looks again.
    if (documents.isEmpty() || !QFileInfo(documents).isDir()) return "";
    if (!QDir(documents).mkpath("Orvex Q7")) return "";
    return QDir(documents).filePath("Orvex Q7");
}

}  // namespace orvex
