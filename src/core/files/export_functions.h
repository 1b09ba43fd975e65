#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/model/settings_snapshot.h"

namespace orvex::exportFunctions {

inline const QString kEmailSubject = "Orvex Q7 Instrument Settings";
inline const QString kMailProgram = "xdg-email";

// What a store did: the name it chose, and whether the file is there; why not, when not.
struct StoreResult {
    QString filename;
    QString folder;
    bool stored = false;
    QString error;  // "the folder Documents/Orvex Q7 is not there", "No space left on device"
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

// `folder` as the user knows it: under the home folder without it ("Documents/Orvex Q7"),
// else whole.
QString shownFolder(const QString& folder);

// Stores the snapshot as a new configuration file in a folder. A name that is taken gets "-2",
// "-3", … before its extension: no file is ever replaced, nor one of its companions (a name
// with one of `companions` in place of ".orvexq7", such as ".txt").
StoreResult storeIn(const QString& folder, const SettingsSnapshot& snapshot,
                    const QString& suffix = {}, const QStringList& companions = {});
StoreResult internalSave(const SettingsSnapshot& snapshot);
// Into the user's folder for local export (`activeDirectory` of the user settings).
StoreResult localExport(const SettingsSnapshot& snapshot, const QString& activeDirectory);
// Writes a ".orvexq7.txt" copy and opens it with the desktop's default program; `opened`, when
// given, says whether a program answered.
StoreResult openNative(const SettingsSnapshot& snapshot, bool* opened = nullptr);
// Writes into "emailTemp" and opens a new mail with the file attached (`xdg-email`); when no
// mail program answers, the folder is opened instead so the file can be attached by hand.
// `answered`, when given, hears later whether a new mail opened.
StoreResult emailExport(const SettingsSnapshot& snapshot,
                        std::function<void(bool mailOpened)> answered = {});

// Moves the file to the desktop's trash; false, and the file stays, where there is none. The
// name is only ever a name in the folder.
bool removeFile(const QString& folder, const QString& filename);

}  // namespace orvex::exportFunctions
