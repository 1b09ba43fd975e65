#include "core/files/export_functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "core/files/config_file.h"
#include "core/files/directories.h"
#include "core/files/file_ops.h"
#include "core/files/user_folders.h"
#include "core/format/dprint.h"

namespace orvex::exportFunctions {

namespace {

Opener& opener() {
    static Opener current;
    return current;
}

QString madeFolder(const QString& path) {
    QDir().mkpath(path);
    return path;
}

}  // namespace

void setOpener(Opener newOpener) {
    opener() = std::move(newOpener);
}

bool openWithDesktop(const QString& path) {
    if (opener()) return opener()(path);
    return QProcess::startDetached("xdg-open", {path});
}

QString fittedFilename(const SettingsSnapshot& snapshot, const QString& suffix,
                       const QDateTime& now) {
    return configFile::generateFilename(snapshot, now, suffix);
}

QString emailTempDirectory() {
    return madeFolder(QDir(documentsDirectory()).filePath("emailTemp"));
}

QString temporaryDirectory() {
    return madeFolder(QDir(QDir::tempPath()).filePath("Orvex Q7"));
}

StoreResult storeIn(const QString& folder, const SettingsSnapshot& snapshot,
                    const QString& suffix) {
    StoreResult result;
    result.folder = folder;
    result.filename = fittedFilename(snapshot, suffix);
    result.stored = !folder.isEmpty() && configFile::saveTable(snapshot, result.filename, folder);
    return result;
}

StoreResult internalSave(const SettingsSnapshot& snapshot) {
    return storeIn(documentsDirectory(), snapshot);
}

StoreResult localExport(const SettingsSnapshot& snapshot, const QString& activeDirectory) {
    return storeIn(activeDirectory, snapshot);
}

StoreResult openNative(const SettingsSnapshot& snapshot) {
    StoreResult result = storeIn(temporaryDirectory(), snapshot, ".txt");
    if (result.stored) openWithDesktop(QDir(result.folder).filePath(result.filename));
    return result;
}

StoreResult emailExport(const SettingsSnapshot& snapshot) {
    dprint("Exporting settings via e-mail.");
    StoreResult result = storeIn(emailTempDirectory(), snapshot);
    if (!result.stored) return result;
    const QString folder = result.folder;
    const QString file = QDir(folder).filePath(result.filename);
    // Answered later: the mail program's exit tells whether a new-mail window opened. The
    // application holds it until then, and takes it along if it quits first.
    auto* mail = new QProcess(QCoreApplication::instance());
    auto fallBack = [mail, folder](bool failed) {
        if (failed) openWithDesktop(folder);
        mail->deleteLater();
    };
    QObject::connect(mail, &QProcess::finished, mail,
                     [fallBack](int code, QProcess::ExitStatus status) {
                         fallBack(code != 0 || status != QProcess::NormalExit);
                     });
    QObject::connect(mail, &QProcess::errorOccurred, mail,
                     [fallBack](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) fallBack(true);
                     });
    mail->start(kMailProgram, {"--subject", kEmailSubject, "--attach", file});
    return result;
}

bool removeFile(const QString& folder, const QString& filename) {
    if (filename.isEmpty() || QFileInfo(filename).fileName() != filename || filename == "." ||
        filename == "..") {
        return false;
    }
    const QString path = QDir(folder).filePath(filename);
    if (!QFileInfo(path).isFile()) return false;
    // Never deleted for good here: without a trash that takes the operator's consent.
    return moveToTrash(path).outcome == TrashOutcome::Trashed;
}

}  // namespace orvex::exportFunctions
