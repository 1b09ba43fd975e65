#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orvex::jsonStore {

// Files larger than this are not ours: they are ignored rather than read into memory.
inline constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// Writes the whole file or nothing: a temporary file renamed over the old one.
bool writeFileWhole(const QString& path, const QByteArray& bytes);
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes = kMaxFileBytes);

// A JSON object, or nothing for a missing file, malformed JSON or anything but an object.
std::optional<QJsonObject> parseObject(const QByteArray& bytes);
std::optional<QJsonObject> loadTable(const QString& path);
bool saveTable(const QJsonObject& record, const QString& path);

}  // namespace orvex::jsonStore
