/*
 * Lists a folder and reads the configuration files in it. A scan takes one listing from the
 * system, adds the folders from it and then passes each candidate name to readEntry, which leaves
 * the header test and decoding to configFile::inspect. The same readEntry serves to read a single
 * file again. A cache handed in is used for each file and trimmed at the end of the scan.
 */
#include "core/files/directory_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/files/config_file.h"
#include "core/format/dprint.h"

namespace orvex {

namespace {

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System;

// A name with a separator differs from its own last part ("a/b" gives "b") and is refused, so an
// entry cannot lead out of its folder.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && QFileInfo(name).fileName() == name;
}

}  // namespace

std::optional<QStringList> directoryListing(const QString& directory) {
    QDir dir(directory);
    // QDir takes an empty path for the current directory, hence the separate test.
    if (directory.isEmpty() || !dir.exists() || !dir.isReadable()) return std::nullopt;
    return dir.entryList(kEverything, QDir::Unsorted);
}

std::optional<ScanEntry> readEntry(const QString& folder, const QString& filename,
                                   configFile::ContentsCache* cache) {
    if (!isPlainName(filename) || !configFile::hasConfigurationName(filename)) return std::nullopt;
    ScanEntry entry;
    entry.folder = folder;
    entry.filename = filename;
    entry.path = configFile::getPath(filename, folder);
    dprint("Checking contents of file: " + filename);
    auto contents = configFile::inspect(entry.path, cache);
    if (!contents) return std::nullopt;
    dprint("Importing file: " + filename);
    // `contents` is this function's own copy, so moving out of it leaves the cache intact.
    entry.snapshot = std::move(contents->snapshot);
    entry.unreadable = contents->unreadable;
    return entry;
}

std::optional<std::vector<ScanEntry>> scanDirectory(const QString& directory, bool withFolders,
                                                    configFile::ContentsCache* cache) {
    QDir dir(directory);
    if (directory.isEmpty() || !dir.exists() || !dir.isReadable()) return std::nullopt;
    // One listing with each entry's kind as the directory reports it, so that names are not
    // looked up one by one.
    const QFileInfoList infos =
        dir.entryInfoList(kEverything | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<ScanEntry> entries;
    if (withFolders) {
        auto addFolder = [&](const QString& name) {
            ScanEntry entry;
            entry.isDir = true;
            entry.folder = directory;
            entry.filename = name;
            entries.push_back(std::move(entry));
        };
        // The way up ends at the root.
        if (!dir.isRoot()) addFolder("..");
        for (const QFileInfo& info : infos) {
            if (info.isDir()) addFolder(info.fileName());
        }
    }
    QSet<QString> listed;
    for (const QFileInfo& info : infos) {
        const QString name = info.fileName();
        // A folder whose name holds the extension is not a candidate; it appears only among the
        // folders.
        if (!configFile::hasConfigurationName(name) || info.isDir()) continue;
        if (auto entry = readEntry(directory, name, cache)) {
            if (cache) listed.insert(entry->path);
            entries.push_back(std::move(*entry));
        }
    }
    // `listed` holds the files of this directory alone, so scanning a second directory with the
    // same cache forgets those of the first.
    if (cache) cache->keepOnly(listed);
    dprint(QString::number(entries.size()));
    return entries;
}

}  // namespace orvex
