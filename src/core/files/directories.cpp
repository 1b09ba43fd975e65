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
    // The application's folder whichever program asks, so that the tool, Python and the
    // application share one operator log.
    if (directory.isEmpty()) {
        const QString shared =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!shared.isEmpty()) directory = shared + "/Orvex/Orvex Q7";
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
