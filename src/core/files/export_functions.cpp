/*
 * Stores snapshots as files for the different ways out of the program: the documents folder, a
 * chosen folder, a desktop viewer or a mail. All of them go through storeIn, which finds a free
 * name and saves, and report through StoreResult. Opening and mailing then start another program
 * on the stored file; only the mail's outcome arrives later, through a callback. Removal goes by
 * way of the trash.
 */
#include "core/files/export_functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "core/files/config_file.h"
#include "core/files/directories.h"
#include "core/files/file_ops.h"
#include "core/files/user_folders.h"
#include "core/format/dprint.h"

namespace orvex::exportFunctions {

namespace {

// Made on first use and shared by setOpener and openWithDesktop; it starts empty, which means
// xdg-open.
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

QString shownFolder(const QString& folder) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString clean = QDir::cleanPath(folder);
    // The slash in the test keeps a sibling apart: with the home "/home/user", "/home/user/Music"
    // is shown as "Music", but "/home/username" in full. The home folder itself is also shown in
    // full.
    if (!home.isEmpty() && home != "/" && clean.startsWith(home + "/"))
        return clean.mid(home.size() + 1);
    return clean;
}

namespace {

// "name-2.orvexq7" for the second of that name: the number goes before the extension.
QString numbered(const QString& filename, int n) {
    if (n < 2) return filename;
    const qsizetype at = filename.lastIndexOf(configFile::kExtension);
    if (at < 0) return filename + "-" + QString::number(n);
    // The last extension counts and what follows it is kept: "a.orvexq7.txt" with 2 gives
    // "a-2.orvexq7.txt".
    return filename.left(at) + "-" + QString::number(n) + filename.mid(at);
}

bool taken(const QDir& dir, const QString& filename, const QStringList& companions) {
    if (QFileInfo::exists(dir.filePath(filename))) return true;
    // A companion replaces everything from the extension on: for "a.orvexq7" and the companion
    // ".csv", an existing "a.csv" makes the name taken, so that files written side by side get the
    // same number.
    const qsizetype at = filename.lastIndexOf(configFile::kExtension);
    for (const QString& companion : companions) {
        if (at >= 0 && QFileInfo::exists(dir.filePath(filename.left(at) + companion))) return true;
    }
    return false;
}

// The longest number, "-999", takes 4 bytes and fits in the 6 that generateFilename keeps free.
constexpr int kMaxNumbered = 999;

}  // namespace

// Folder and name are filled in before any check, so a failed result still tells what was to be
// stored.
StoreResult storeIn(const QString& folder, const SettingsSnapshot& snapshot, const QString& suffix,
                    const QStringList& companions) {
    StoreResult result;
    result.folder = folder;
    result.filename = fittedFilename(snapshot, suffix);
    if (folder.isEmpty()) {
        result.error =
            QCoreApplication::translate("orvex::exportFunctions", "there is no folder to store in");
        return result;
    }
    if (!QFileInfo(folder).isDir()) {
        result.error =
            QCoreApplication::translate("orvex::exportFunctions", "the folder %1 is not there")
                .arg(shownFolder(folder));
        return result;
    }
    const QDir dir(folder);
    const QString first = result.filename;
    // Each try is numbered from the first name, giving "a-2", then "a-3", not "a-2-3". When
    // "a-999" is taken too, n reaches 1000 and the search ends.
    for (int n = 2; taken(dir, result.filename, companions); ++n) {
        if (n > kMaxNumbered) {
            result.error = QCoreApplication::translate("orvex::exportFunctions",
                                                       "too many files of that name");
            return result;
        }
        result.filename = numbered(first, n);
    }
    result.stored = configFile::saveTable(snapshot, result.filename, folder, &result.error);
    return result;
}

StoreResult internalSave(const SettingsSnapshot& snapshot) {
    return storeIn(documentsDirectory(), snapshot);
}

StoreResult localExport(const SettingsSnapshot& snapshot, const QString& activeDirectory) {
    return storeIn(activeDirectory, snapshot);
}

StoreResult openNative(const SettingsSnapshot& snapshot, bool* opened) {
    StoreResult result = storeIn(temporaryDirectory(), snapshot, ".txt");
    // Nothing is opened when storing failed, and `opened` then receives false.
    const bool answered =
        result.stored && openWithDesktop(QDir(result.folder).filePath(result.filename));
    if (opened) *opened = answered;
    return result;
}

StoreResult emailExport(const SettingsSnapshot& snapshot,
                        std::function<void(bool mailOpened)> answered) {
    dprint("Exporting settings via e-mail.");
    StoreResult result = storeIn(emailTempDirectory(), snapshot);
    // `answered` is not called on this path; the caller learns of the failure from the result
    // alone.
    if (!result.stored) return result;
    const QString folder = result.folder;
    const QString file = QDir(folder).filePath(result.filename);
    // Answered later: the mail program's exit tells whether a new-mail window opened. The
    // application holds it until then, and takes it along if it quits first.
    auto* mail = new QProcess(QCoreApplication::instance());
    // Both connections below hold their own copy of this lambda, so the flag is shared through a
    // pointer; a plain captured bool would be separate in each.
    auto fallBack = [mail, folder, answered, done = std::make_shared<bool>(false)](bool failed) {
        // A program that fails to start reports an error and no exit; one that ends, only once.
        if (*done) return;
        *done = true;
        if (failed) openWithDesktop(folder);
        if (answered) answered(!failed);
        // Runs inside a signal of `mail` itself, so the object may only be deleted once control is
        // back in the event loop.
        mail->deleteLater();
    };
    // Connected before start, since a failure to start may be reported while start still runs.
    QObject::connect(mail, &QProcess::finished, mail,
                     [fallBack](int code, QProcess::ExitStatus status) {
                         fallBack(code != 0 || status != QProcess::NormalExit);
                     });
    QObject::connect(mail, &QProcess::errorOccurred, mail,
                     [fallBack](QProcess::ProcessError error) {
                         // Other errors are passed over here: a crash, for one, is followed by
                         // finished, which counts it as failed.
                         if (error == QProcess::FailedToStart) fallBack(true);
                     });
    // The arguments go to the program as a list, without a shell, so spaces in the file's path
    // need no quoting.
    mail->start(kMailProgram, {"--subject", kEmailSubject, "--attach", file});
    return result;
}

bool removeFile(const QString& folder, const QString& filename) {
    // "." and ".." are their own last part and pass the fileName comparison, so they are refused
    // by name.
    if (filename.isEmpty() || QFileInfo(filename).fileName() != filename || filename == "." ||
        filename == "..") {
        return false;
    }
    const QString path = QDir(folder).filePath(filename);
    // A missing file and a folder both end here with false, before the trash is tried.
    if (!QFileInfo(path).isFile()) return false;
    // Never deleted for good here: without a trash that takes the operator's consent.
    return moveToTrash(path).outcome == TrashOutcome::Trashed;
}

}  // namespace orvex::exportFunctions
