#pragma once

#include <QByteArray>
#include <QByteArrayList>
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

// What tells a file's present contents apart without reading it: replacing or editing the file
// changes its inode, size or one of its times.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// Nothing when no regular file stands at the path (or behind the descriptor).
std::optional<FileStamp> fileStamp(const QString& path);
std::optional<FileStamp> fileStamp(int fd);

// Reads a regular file of at most `maxBytes`, never following a symbolic link and never
// waiting on a pipe or device; `error`, when given, says why nothing was read.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes = kMaxFileBytes,
                                   QString* error = nullptr);

// Opens a regular file (or creates one, with O_CREAT in `flags`) and nothing else: a symbolic
// link is not followed, and a pipe, device or socket is refused before it is opened, so that
// the call never waits on one. Returns the descriptor (blocking again, close-on-exec), or -1
// with the reason in `error` when given.
int openRegular(const QString& path, int flags, QString* error = nullptr, int mode = 0600);
inline const QString kNotRegularFile = QT_TRANSLATE_NOOP("orvex::jsonStore", "not a regular file");

enum class PathKind { Missing, Regular, Other };
// What is at `path` itself (a symbolic link counts as other).
PathKind pathKind(const QString& path);

// Removes our temporary files in `folder` older than a day; returns how many went.
int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds = kStaleTemporarySeconds);

// A JSON object, or nothing for a missing file, malformed JSON or anything but an object.
std::optional<QJsonObject> parseObject(const QByteArray& bytes);
// For the text of an object that parseObject takes: the members of the list under `key` as
// they are written there, each without the spaces between its tokens, so that they can be
// written again without being encoded again. Empty when the key is missing or holds no list;
// nothing when the object names the key more than once.
std::optional<QByteArrayList> listMembers(const QByteArray& object, const QString& key);
std::optional<QJsonObject> loadTable(const QString& path);
// Indented for files people read ("settings.json"); compact where size matters.
enum class Layout { Indented, Compact };
QByteArray encodeTable(const QJsonObject& record, Layout layout = Layout::Indented);
WriteResult saveTable(const QJsonObject& record, const QString& path,
                      Layout layout = Layout::Indented);

}  // namespace orvex::jsonStore
