#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orvex::jsonStore {

// Files larger than this are not ours: they are ignored rather than read into memory.
inline constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// Temporary files of whole-file writes: hidden, with a suffix of their own and never
// ".orvexq7", so that no reader takes a half-written one for a configuration file.
inline const QString kTemporaryPrefix = ".oq7-";
inline const QString kTemporarySuffix = ".oq7tmp";
inline constexpr qint64 kStaleTemporarySeconds = 24 * 60 * 60;

// The outcome of a write: empty `error` when every step succeeded, else why it failed.
struct WriteResult {
    QString error;
    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
};

// Writes the whole file or nothing: a temporary file beside it is written, flushed and synced,
// then renamed over the old one (only ever a regular file) and the folder synced. On failure
// the old file is as it was and the temporary file is gone.
WriteResult writeFileWhole(const QString& path, const QByteArray& bytes);

// Reads a regular file of at most `maxBytes`, never following a symbolic link and never
// waiting on a pipe or device; `error`, when given, says why nothing was read.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes = kMaxFileBytes,
                                   QString* error = nullptr);

enum class PathKind { Missing, Regular, Other };
// What is at `path` itself (a symbolic link counts as other).
PathKind pathKind(const QString& path);

// Removes our temporary files in `folder` older than a day; returns how many went.
int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds = kStaleTemporarySeconds);

// A JSON object, or nothing for a missing file, malformed JSON or anything but an object.
std::optional<QJsonObject> parseObject(const QByteArray& bytes);
std::optional<QJsonObject> loadTable(const QString& path);
WriteResult saveTable(const QJsonObject& record, const QString& path);

}  // namespace orvex::jsonStore
