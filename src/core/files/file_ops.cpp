/*
 * Gives file writing a replaceable set of system calls, and moves single regular files into the
 * home trash, back out of it, or deletes them. `moveToTrash` finds the trash folder, claims a free
 * name by creating its note, then renames the file in; the paths it returns are what
 * `restoreFromTrash` needs to reverse the step. The trash and delete functions call the system
 * directly, so operations set with `FileOps::install` do not reach them. The installed operations
 * are one pointer shared by the whole process.
 */
#include "core/files/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>

namespace orvex {

namespace {

FileOps& systemOps() {
    static FileOps ops;
    return ops;
}

// Hands out a reference to the stored pointer so that `install` can assign through it. Null stands
// for the real system calls.
FileOps*& installed() {
    static FileOps* ops = nullptr;
    return ops;
}

}  // namespace

ssize_t FileOps::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileOps::fsync(int fd) {
    return ::fsync(fd);
}

int FileOps::close(int fd) {
    return ::close(fd);
}

int FileOps::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Follows symbolic links, unlike the `lstat` checks on the files themselves, so a trash folder
// that is a link to a directory is accepted.
bool isDirectory(const QByteArray& path) {
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An existing entry counts as success only if it is a directory; a plain file of that name also
// gives EEXIST and is refused. Parents are not created, so the callers must go from the outer
// folder inwards.
bool makeFolder(const QByteArray& path) {
    return (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) && isDirectory(path);
}

// "name", then "name.2.ext", "name.3.ext", ...: one not taken in the trash yet.
QString trashedName(const QString& name, int n) {
    // Only the last extension is set apart: for n = 2, "a.tar.gz" becomes "a.tar.2.gz" and
    // "README" becomes "README.2".
    if (n == 1) return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    return stem + u'.' + QString::number(n) + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

TrashResult notTrashed(TrashOutcome outcome, const QString& why) {
    TrashResult result;
    result.outcome = outcome;
    result.error = why;
    return result;
}

}  // namespace

std::optional<QString> homeTrashDirectory() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME falls back to HOME, which must itself be absolute;
    // a relative path would make the trash depend on the working directory.
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) return std::nullopt;
        data = home + "/.local/share";
    }
    if (!isDirectory(QFile::encodeName(data))) return std::nullopt;
    return QDir(data).filePath("Trash");
}

// Every failure leaves the source where it was, because the rename is the last step that can fail.
// NoTrash means that no trash can take this file, while Failed means that the attempt itself went
// wrong.
TrashResult moveToTrash(const QString& path) {
    const QByteArray source = QFile::encodeName(path);
    struct stat file;
    if (::lstat(source.constData(), &file) != 0)
        return notTrashed(TrashOutcome::Failed, systemError(errno));
    // `lstat` did not follow a link, so a symbolic link is refused here as well as folders and
    // devices.
    if (!S_ISREG(file.st_mode))
        return notTrashed(TrashOutcome::Failed,
                          QCoreApplication::translate("orvex::FileOps", "not a regular file"));
    const auto trash = homeTrashDirectory();
    if (!trash)
        return notTrashed(
            TrashOutcome::NoTrash,
            QCoreApplication::translate("orvex::FileOps", "no data folder to keep one in"));
    const QByteArray files = QFile::encodeName(*trash + "/files");
    const QByteArray notes = QFile::encodeName(*trash + "/info");
    // The order matters: "files" and "info" can be made only once the trash folder around them
    // exists.
    if (!makeFolder(QFile::encodeName(*trash)) || !makeFolder(files) || !makeFolder(notes))
        return notTrashed(TrashOutcome::NoTrash, QCoreApplication::translate(
                                                     "orvex::FileOps", "the trash cannot be made"));
    struct stat filesFolder;
    // Comparing device numbers first avoids writing a note for a rename that is bound to fail.
    if (::stat(files.constData(), &filesFolder) != 0 || filesFolder.st_dev != file.st_dev)
        return notTrashed(
            TrashOutcome::NoTrash,
            QCoreApplication::translate("orvex::FileOps", "it is on another file system"));

    // The note is made first and exclusively: it claims the name in the trash.
    const QString name = QFileInfo(path).fileName();
    QByteArray note, target;
    // Ends as soon as a name is claimed; `note` stays empty if all 1000 candidates are taken.
    for (int n = 1; n <= 1000 && note.isEmpty(); ++n) {
        const QString candidate = trashedName(name, n);
        const QByteArray notePath = notes + '/' + QFile::encodeName(candidate) + ".trashinfo";
        const int fd = ::open(notePath.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // EEXIST means another trashed file holds this name, so the next number is tried. Any
            // other error would most likely repeat for each candidate and ends the attempt.
            if (errno == EEXIST) continue;
            return notTrashed(TrashOutcome::Failed, systemError(errno));
        }
        const QByteArray into = files + '/' + QFile::encodeName(candidate);
        struct stat taken;
        // A file may lie in "files" without a note. The rename would replace it, so the claim is
        // given up and the next number tried.
        if (::lstat(into.constData(), &taken) == 0) {
            ::close(fd);
            ::unlink(notePath.constData());
            continue;
        }
        // The path is percent-encoded with its slashes kept, so "/home/u/a b" is noted as
        // "/home/u/a%20b" and a line break in a name cannot break the note's line format. The date
        // is local time.
        const QByteArray text =
            "[Trash Info]\nPath=" +
            QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "\nDeletionDate=" +
            QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss").toLatin1() + "\n";
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        // The descriptor is closed whether or not the write succeeded, and a failing close counts
        // as a failed write.
        if (::close(fd) != 0 || !written) {
            const int error = errno;
            ::unlink(notePath.constData());
            return notTrashed(TrashOutcome::Failed, systemError(error));
        }
        note = notePath;
        target = into;
    }
    if (note.isEmpty())
        return notTrashed(
            TrashOutcome::Failed,
            QCoreApplication::translate("orvex::FileOps", "the trash holds too many of that name"));
    if (::rename(source.constData(), target.constData()) != 0) {
        // Kept before the `unlink`, which may overwrite errno. The note has to go, or the trash
        // would list a file that it does not hold.
        const int error = errno;
        ::unlink(note.constData());
        // Two mounts can show the same device number and still refuse a rename between them, so
        // this case can remain after the earlier comparison.
        if (error == EXDEV)
            return notTrashed(
                TrashOutcome::NoTrash,
                QCoreApplication::translate("orvex::FileOps", "it is on another file system"));
        return notTrashed(TrashOutcome::Failed, systemError(error));
    }
    TrashResult trashed;
    trashed.outcome = TrashOutcome::Trashed;
    trashed.trashedFile = QFile::decodeName(target);
    trashed.note = QFile::decodeName(note);
    return trashed;
}

// Links the file to its old name before removing the trashed name, so an interruption between the
// two leaves it under both names rather than none. The note goes last. `error` may be null.
bool restoreFromTrash(const TrashResult& trashed, const QString& original, QString* error) {
    const auto failed = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // A default-constructed result has the outcome Failed and is turned away here.
    if (trashed.outcome != TrashOutcome::Trashed || trashed.trashedFile.isEmpty())
        return failed(QCoreApplication::translate("orvex::FileOps", "it is not in the trash"));
    const QByteArray from = QFile::encodeName(trashed.trashedFile);
    const QByteArray to = QFile::encodeName(original);
    struct stat info;
    if (::lstat(to.constData(), &info) == 0)
        return failed(
            QCoreApplication::translate("orvex::FileOps", "a file of that name is there again"));
    if (::lstat(from.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return failed(
            QCoreApplication::translate("orvex::FileOps", "it is no longer in the trash"));
    // A link never replaces a file that came there meanwhile; the trash is on the same file
    // system as the place the file came from.
    if (::link(from.constData(), to.constData()) != 0) {
        if (errno == EEXIST)
            return failed(QCoreApplication::translate("orvex::FileOps",
                                                      "a file of that name is there again"));
        return failed(systemError(errno));
    }
    ::unlink(from.constData());
    if (!trashed.note.isEmpty()) ::unlink(QFile::encodeName(trashed.note).constData());
    return true;
}

// `lstat` looks at the name itself, so a symbolic link is refused rather than followed. `error`
// may be null and is written only on failure.
bool deleteForGood(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat file;
    const auto failed = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (::lstat(name.constData(), &file) != 0) return failed(systemError(errno));
    if (!S_ISREG(file.st_mode))
        return failed(QCoreApplication::translate("orvex::FileOps", "not a regular file"));
    if (::unlink(name.constData()) != 0) return failed(systemError(errno));
    return true;
}

FileOps& FileOps::current() {
    return installed() ? *installed() : systemOps();
}

// Takes no ownership: `ops` must live until it is replaced. The return value is null when the real
// calls were in use, and passing it back to `install` restores that state.
FileOps* FileOps::install(FileOps* ops) {
    FileOps* previous = installed();
    installed() = ops;
    return previous;
}

}  // namespace orvex
