#pragma once

#include <QString>

namespace orvex {

struct UserSettings;

inline constexpr const char* kUserSettingsFile = "settings.json";

// Reads "settings.json" from the documents directory into `settings`: false when the file is
// missing; a file that is not a JSON record leaves the settings as they were.
bool loadUserSettings(UserSettings& settings);
// Writes the settings whole.
bool storeUserSettings(const UserSettings& settings);

}  // namespace orvex
