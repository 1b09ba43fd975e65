#pragma once

#include <sys/types.h>

#include <QString>
#include <cstddef>
#include <optional>

namespace orvex {

// The system calls through which whole-file writes reach the disk. Tests swap them for ones
// that fail at a chosen step, to play a full disk or a failing rename.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);

    // The operations in use; the real system calls unless a test installed others.
    static FileOps& current();
    // Installs `ops` (nullptr: the real ones again) and returns what was in use before.
    static FileOps* install(FileOps* ops);
};

// The desktop's trash: "Trash" in $XDG_DATA_HOME, else in ~/.local/share, as the desktops
// keep it; nothing when that data folder does not exist (the trash itself is made on first use).
std::optional<QString> homeTrashDirectory();

enum class TrashOutcome { Trashed, NoTrash, Failed };
struct TrashResult {
    TrashOutcome outcome = TrashOutcome::Failed;
    QString error;  // why, when not trashed
    // Where a trashed file went, and its note: what restoreFromTrash puts back.
    QString trashedFile;
    QString note;
};
// Moves a regular file into the trash, with the note the desktop needs to put it back; the
// error says why not ("no data folder to keep one in", ...). There is no trash for a file on
// another file system than the trash's: a rename cannot take it there.
TrashResult moveToTrash(const QString& path);
// Puts a file trashed by moveToTrash back where it was, unless a file of that name has come
// there since; the note goes. False, with why in `error`, when it cannot.
bool restoreFromTrash(const TrashResult& trashed, const QString& original,
                      QString* error = nullptr);
// Deletes a regular file for good: never a folder, a device, or what a symbolic link names.
bool deleteForGood(const QString& path, QString* error = nullptr);

}  // namespace orvex
