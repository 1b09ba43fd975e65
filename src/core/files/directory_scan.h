#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/files/config_file.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

// One entry of a scanned directory: a folder (".." among them) or a configuration file.
struct ScanEntry {
    bool isDir = false;
    QString folder;    // the scanned directory
    QString filename;  // a name in it, never a path
    QString path;      // the file's full path; empty for a folder
    // The file's settings; absent for a folder and for a file whose settings cannot be read.
    std::optional<SettingsSnapshot> snapshot;
    // Why a file's settings cannot be read (they do not decode, or the file is too large);
    // empty otherwise. Such a file is listed, but nothing is ever taken from it.
    QString unreadable;
};

// Every name in the directory in listing order, "." and ".." included; nothing when it cannot
// be listed. The home screen compares two of these to decide whether to scan again.
std::optional<QStringList> directoryListing(const QString& directory);

// The folders (when asked for: ".." first, except at the root) and then the configuration
// files of a directory, each in listing order; nothing when the directory cannot be entered.
// Only a file's first line is read before it is taken or skipped. Only regular files are
// read, and none is waited on: pipes, devices, sockets and symbolic links are not listed.
// With a cache, what has not changed since it was decoded is not decoded again, and the cache
// forgets the files no longer listed.
std::optional<std::vector<ScanEntry>> scanDirectory(const QString& directory, bool withFolders,
                                                    configFile::ContentsCache* cache = nullptr);

// One file of a directory read again (it may have changed since the scan); nothing when it is
// gone or no longer a configuration file.
std::optional<ScanEntry> readEntry(const QString& folder, const QString& filename,
                                   configFile::ContentsCache* cache = nullptr);

}  // namespace orvex
