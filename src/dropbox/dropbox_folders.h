#pragma once

#include <QString>
#include <optional>

namespace orvex::dropbox {

// The local copy of the app folder, in the documents directory, when the web client is used.
inline const QString kTempFolder = "dropboxTemp";

// The Dropbox desktop program's copy of the app folder, "Dropbox/Apps/Orvex Q7" in the user's
// home, made when missing: on Windows and macOS always, elsewhere when the home holds a
// "Dropbox" folder. Nothing when the web client is used instead.
std::optional<QString> desktopFolder();
// "dropboxTemp" in the documents directory, made when missing.
QString tempDirectory();

}  // namespace orvex::dropbox
