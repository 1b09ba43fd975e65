#pragma once

#include <QJsonObject>
#include <QString>

namespace orvex {

// What reading one of our settings files ("instrumentSettings.json", "settings.json") gave.
struct SettingsRead {
    enum class State { Missing, Whole, Partial };
    State state = State::Missing;
    // The whole record, or the parts of it that could be read (perhaps none).
    QJsonObject record;
    // The file's bytes as read, for telling one version of the file from another.
    QByteArray bytes;
};

// Reads a settings file of ours. When it cannot be read whole and `keepUnreadable` holds, it
// is kept first as "<name>.unreadable-<date>" beside it and the status line says so; when it
// cannot be kept, mayReplaceSettingsFile refuses to let anything replace it.
SettingsRead readSettingsFile(const QString& path, qint64 maxBytes, bool keepUnreadable = true);

// False for a file that could not be read whole and could not be kept either.
bool mayReplaceSettingsFile(const QString& path);

}  // namespace orvex
