#pragma once

#include <QString>

namespace orvex {

struct UserSettings;

inline constexpr const char* kUserSettingsFile = "settings.json";

// Reads "settings.json" from the documents directory into `settings`: false when the file is
// missing. Of a file that cannot be read whole, the parts that can are used and the file is
// kept beside it ("settings.json.unreadable-<date>"). Keys that name secrets go into
// `secrets` and the file is written again at once without them.
bool loadUserSettings(UserSettings& settings);
// Writes the settings whole; a failure is shown in the status line.
bool storeUserSettings(const UserSettings& settings);

}  // namespace orvex
