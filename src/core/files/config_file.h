#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/files/json_store.h"
#include "core/model/settings_snapshot.h"

namespace orvex::configFile {

inline const QString kHeader = "Orvex Model Q7 Configuration File";
inline const QString kExtension = ".orvexq7";
// A configuration file holds one snapshot: anything far larger is not one.
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Longest file name most file systems take, in bytes; generated names stay a few bytes under it
// so that a "-2" that tells two of them apart still fits.
inline constexpr qsizetype kMaxFileNameBytes = 255;
inline constexpr qsizetype kNameReserveBytes = 6;

// "<description>-YYYYmmdd-HHMMSS.orvexq7", the description made safe to stand in a file name
// and shortened, never dropped, when the name would be too long.
// `suffix` (such as ".txt") is appended and counted in the length.
QString generateFilename(const SettingsSnapshot& snapshot,
                         const QDateTime& now = QDateTime::currentDateTime(),
                         const QString& suffix = {});
// Replaces what cannot stand in a file name (path separators among them) by "_".
QString safeFileNamePart(const QString& text);

// Joins a folder and a file name with the platform's separator.
QString getPath(const QString& filename, const QString& folder);

QByteArray encode(const SettingsSnapshot& snapshot);
// Writes the header line and the snapshot, whole; false when the file cannot be written, with
// the reason in `error` when given.
bool saveTable(const SettingsSnapshot& snapshot, const QString& filename, const QString& folder,
               QString* error = nullptr);
// Saves into the documents directory under a generated name; returns the name, or nothing.
std::optional<QString> internalSave(const SettingsSnapshot& snapshot);

// The header test: a name holding ".orvexq7" and a first line that, without its control
// characters, is the header.
bool hasConfigurationName(const QString& filename);
bool hasHeader(const QByteArray& contents);
// The snapshot of a configuration file's contents, or nothing when it is not one.
std::optional<SettingsSnapshot> decode(const QByteArray& contents);
// The blocks of a whole configuration (Config, Train, EventList, Event) that the snapshot lacks.
QStringList missingBlocks(const SettingsSnapshot& snapshot);
// `error`, when given, says why a file that is not a configuration file could not be read.
std::optional<SettingsSnapshot> read(const QString& path, QString* error = nullptr);

// What a configuration file in a folder we list holds, read without ever waiting on it:
// nothing when it is none (no ".orvexq7" in its name, not a regular file, empty, or no header
// line); else its settings, or why they cannot be read.
struct Contents {
    std::optional<SettingsSnapshot> snapshot;
    QString unreadable;  // empty when the settings were read
};
// What a browser's scans decoded before, by path: a file whose stamp has not changed since is
// not decoded again. Files a scan no longer lists are forgotten.
class ContentsCache {
public:
    const Contents* find(const QString& path, const jsonStore::FileStamp& stamp) const;
    void keep(const QString& path, const jsonStore::FileStamp& stamp, const Contents& contents);
    // Forgets every path but these.
    void keepOnly(const QSet<QString>& paths);
    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        jsonStore::FileStamp stamp;
        Contents contents;
    };
    QHash<QString, Entry> entries_;
};

// With a cache, a file that has not changed since it was decoded is taken from it; its first
// line is read all the same.
std::optional<Contents> inspect(const QString& path, ContentsCache* cache = nullptr);

}  // namespace orvex::configFile
