#include "core/files/directories.h"

#include <QDir>
#include <QStandardPaths>

namespace orvex {

namespace {
QString& resourceOverride() {
    static QString directory = ":/resources";
    return directory;
}
}  // namespace

QString documentsDirectory() {
    QString directory = qEnvironmentVariable("ORVEXQ7_DOCUMENTS_DIR");
    if (directory.isEmpty()) {
        directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    if (directory.isEmpty()) directory = QDir::homePath() + "/.orvexq7";
    QDir().mkpath(directory);
    return directory;
}

QString resourceDirectory() {
    return resourceOverride();
}

void setResourceDirectory(const QString& directory) {
    resourceOverride() = directory;
}

}  // namespace orvex
