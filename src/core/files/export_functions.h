#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "core/model/settings_snapshot.h"

namespace orvex::exportFunctions {

inline const QString kEmailSubject = "Orvex Q7 Instrument Settings";
inline const QString kMailProgram = "xdg-email";

// What a store did: the name it chose, and whether the file is there.
struct StoreResult {
    QString filename;
    QString folder;
    bool stored = false;
};

// Opens a file or folder with the desktop's default program; false when nothing answered.
using Opener = std::function<bool(const QString& path)>;
// The application gives the desktop's opener; until then `xdg-open` is started.
void setOpener(Opener opener);
bool openWithDesktop(const QString& path);

// The configuration file name, its description shortened (date, time and extension kept) when
// the whole would be too long for the file system with `suffix` appended.
QString fittedFilename(const SettingsSnapshot& snapshot, const QString& suffix = {},
                       const QDateTime& now = QDateTime::currentDateTime());

// "emailTemp" in the documents directory, and the folder of the text copies.
QString emailTempDirectory();
QString temporaryDirectory();

// Stores the snapshot as a new configuration file in a folder.
StoreResult storeIn(const QString& folder, const SettingsSnapshot& snapshot,
                    const QString& suffix = {});
StoreResult internalSave(const SettingsSnapshot& snapshot);
// Into the user's folder for local export (`activeDirectory` of the user settings).
StoreResult localExport(const SettingsSnapshot& snapshot, const QString& activeDirectory);
// Writes a ".orvexq7.txt" copy and opens it with the desktop's default program.
StoreResult openNative(const SettingsSnapshot& snapshot);
// Writes into "emailTemp" and opens a new mail with the file attached (`xdg-email`); when no
// mail program answers, the folder is opened instead so the file can be attached by hand.
StoreResult emailExport(const SettingsSnapshot& snapshot);

// Moves the file to the desktop's trash; false, and the file stays, where there is none. The
// name is only ever a name in the folder.
bool removeFile(const QString& folder, const QString& filename);

}  // namespace orvex::exportFunctions
