#pragma once

#include <QString>
#include <optional>

namespace orvex {

// The user's profile folder: on Windows from %appdata% up to "AppData", elsewhere $HOME.
std::optional<QString> getUserDirectory();
// The user's Documents folder with an "Orvex Q7" folder in it (made when missing), for local
// export and import; "" where there is none.
QString getMyDocumentsDirectory();

}  // namespace orvex
