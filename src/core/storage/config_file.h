#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/model/settings_snapshot.h"

namespace orvex::configFile {

inline const QString kHeader = "Orvex Model Q7 Configuration File";
inline const QString kExtension = ".orvexq7";
// A configuration file holds one snapshot: anything far larger is not one.
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;

// "<description>-YYYYmmdd-HHMMSS.orvexq7", the description made safe to stand in a file name.
QString generateFilename(const SettingsSnapshot& snapshot,
                         const QDateTime& now = QDateTime::currentDateTime());
// Replaces what cannot stand in a file name (path separators among them) by "_".
QString safeFileNamePart(const QString& text);

// Joins a folder and a file name with the platform's separator.
QString getPath(const QString& filename, const QString& folder);

QByteArray encode(const SettingsSnapshot& snapshot);
// Writes the header line and the snapshot, whole; false when the file cannot be written.
bool saveTable(const SettingsSnapshot& snapshot, const QString& filename, const QString& folder);
// Saves into the documents directory under a generated name; returns the name, or nothing.
std::optional<QString> internalSave(const SettingsSnapshot& snapshot);

// The header test: a name holding ".orvexq7" and a first line that, without its control
// characters, is the header.
bool hasConfigurationName(const QString& filename);
bool hasHeader(const QByteArray& contents);
// The snapshot of a configuration file's contents, or nothing when it is not one.
std::optional<SettingsSnapshot> decode(const QByteArray& contents);
std::optional<SettingsSnapshot> read(const QString& path);

}  // namespace orvex::configFile
