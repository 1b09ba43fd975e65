#pragma once

#include <QString>
#include <optional>

namespace orvex {

// The user's profile folder: on Windows from %appdata% up to "AppData", elsewhere $HOME.
std::optional<QString> getUserDirectory();
// The "Orvex Q7" folder (made when missing) in the platform's documents folder, for local
// export and import; "" where the documents folder does not exist.
QString getMyDocumentsDirectory();
// Where getMyDocumentsDirectory puts that folder, made or not; "" without a documents folder
// setting.
QString myDocumentsFolderPath();

}  // namespace orvex
