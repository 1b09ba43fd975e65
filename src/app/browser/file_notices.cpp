/*
 * Turns the outcome of storing, describing, opening or mailing a file into one sentence for the
 * status line. The caller does the file work first and passes its result here; nothing is kept
 * between calls. Stored files and text copies share one wording for failure, a description has its
 * own, and places are worded by placeOf.
 */
#include "app/browser/file_notices.h"

#include <QCoreApplication>
#include <QDir>

#include "app/browser/storage_locations.h"
#include "core/files/config_file.h"
#include "core/files/directories.h"

namespace orvex::fileNotices {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("orvex::fileNotices", text);
}

// An empty path equals nothing, not even another empty one. cloudDirectory() is empty when there
// is no cloud location, and an empty folder must not be reported as Dropbox then. The paths are
// compared as text, so "/a/b/" and "/a/b" match.
bool sameFolder(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

StatusNotices::Notice notice(const QString& text, const QString& shortenable = {}) {
    StatusNotices::Notice n;
    n.text = text;
    n.shortenable = shortenable;
    return n;
}

StatusNotices::Notice couldNotStore(const exportFunctions::StoreResult& result,
                                    const QString& description) {
    const QString why = result.error.isEmpty() ? tr("the file could not be written") : result.error;
    // Both values go in with one arg call: a description that itself contains "%2" stays as typed,
    // where chained calls would replace it.
    return notice(tr("Could not store \"%1\": %2").arg(description, why), description);
}

}  // namespace

QString placeOf(const QString& folder) {
    // Tested first, so a folder that is both the documents and the cloud directory reads as
    // internal storage.
    if (sameFolder(folder, documentsDirectory())) return tr("internal storage");
    if (sameFolder(folder, storageLocations::cloudDirectory())) return tr("Dropbox");
    return exportFunctions::shownFolder(folder);
}

StatusNotices::Notice stored(const exportFunctions::StoreResult& result,
                             const QString& description) {
    if (!result.stored) return couldNotStore(result, description);
    return notice(tr("Stored in %1").arg(placeOf(result.folder)));
}

StatusNotices::Notice described(const exportFunctions::StoreResult& result,
                                const QString& description) {
    if (!result.stored) {
        const QString why =
            result.error.isEmpty() ? tr("not every file could be written") : result.error;
        return notice(tr("Could not describe \"%1\": %2").arg(description, why), description);
    }
    QString base = result.filename;
    // Only an ending is cut, and only once: "Ramp" plus the extension gives "Ramp.txt" below, and
    // a name without it is kept whole.
    if (base.endsWith(configFile::kExtension)) base.chop(configFile::kExtension.size());
    const QString first = base + ".txt";
    return notice(tr("Described: %1, .md, .svg, .png in %2").arg(first, placeOf(result.folder)),
                  first);
}

StatusNotices::Notice openedCopy(const exportFunctions::StoreResult& result,
                                 const QString& description, bool opened) {
    if (!result.stored) return couldNotStore(result, description);
    if (opened) return notice(tr("Opened the text copy %1").arg(result.filename), result.filename);
    return notice(
        tr("No program opened %1; the file is in %2").arg(result.filename, placeOf(result.folder)),
        result.filename);
}

StatusNotices::Notice mailed(const exportFunctions::StoreResult& result, bool mailOpened) {
    if (mailOpened)
        return notice(tr("A new e-mail holds %1").arg(result.filename), result.filename);
    return notice(tr("No e-mail program found; the file is in %1").arg(placeOf(result.folder)));
}

QString dragHint(const QString& iconId) {
    if (iconId == "email") return tr("Drag the current settings here to send them by e-mail.");
    if (iconId == "openNative")
        return tr("Drag the current settings here to open them as a text copy.");
    if (iconId == "describe")
        return tr("Drag the current settings here to describe them: text, table and figure.");
    // The answer for the storage locations, and for an id not named above.
    return tr("Drag the current settings here to store them.");
}

}  // namespace orvex::fileNotices
