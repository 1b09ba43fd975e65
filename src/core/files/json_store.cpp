#include "core/files/json_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "core/files/file_ops.h"

namespace orvex::jsonStore {

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString kNotRegular = "not a regular file";

QString temporaryPathBeside(const QString& path) {
    const QString name = kTemporaryPrefix +
                         QString::number(QRandomGenerator::global()->generate64(), 16) +
                         kTemporarySuffix;
    return QFileInfo(path).dir().filePath(name);
}

// Writes every byte, going on after short writes.
bool writeAll(FileOps& ops, int fd, const QByteArray& bytes, int& error) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ops.write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

PathKind pathKind(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return errno == ENOENT ? PathKind::Missing : PathKind::Other;
    }
    return S_ISREG(info.st_mode) ? PathKind::Regular : PathKind::Other;
}

WriteResult writeFileWhole(const QString& path, const QByteArray& bytes) {
    FileOps& ops = FileOps::current();
    const QByteArray target = QFile::encodeName(path);
    struct stat old;
    const bool replacing = ::lstat(target.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) return {kNotRegular};

    const QByteArray temporary = QFile::encodeName(temporaryPathBeside(path));
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return {systemError(errno)};
    // The new file keeps the old one's permissions.
    if (replacing) ::fchmod(fd, old.st_mode & 07777);

    int error = 0;
    bool written = writeAll(ops, fd, bytes, error);
    if (written && ops.fsync(fd) != 0) {
        error = errno;
        written = false;
    }
    if (ops.close(fd) != 0 && written) {
        error = errno;
        written = false;
    }
    // What stands at the path may have changed meanwhile: still only a regular file or nothing.
    if (written && pathKind(path) == PathKind::Other) {
        ::unlink(temporary.constData());
        return {kNotRegular};
    }
    if (written && ops.rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        written = false;
    }
    if (!written) {
        ::unlink(temporary.constData());
        return {systemError(error)};
    }

    // The rename is durable only once the folder is.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return {systemError(errno)};
    const bool synced = ops.fsync(dirFd) == 0;
    error = errno;
    ::close(dirFd);
    if (!synced) return {systemError(error)};
    return {};
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes, QString* error) {
    const auto failed = [error](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Resources built into the application are no files of the file system.
    if (path.startsWith(u':')) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) return failed(resource.errorString());
        if (resource.size() > maxBytes)
            return failed("larger than " + QString::number(maxBytes) + " bytes");
        return resource.readAll();
    }
    // Non-blocking, so that opening a pipe returns at once; it is refused just below.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failed(errno == ELOOP ? kNotRegular : systemError(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(kNotRegular);
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return failed("larger than " + QString::number(maxBytes) + " bytes");
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int readError = errno;
            ::close(fd);
            return failed(systemError(readError));
        }
        if (got == 0) break;
        if (bytes.size() + got > maxBytes) {
            ::close(fd);
            return failed("larger than " + QString::number(maxBytes) + " bytes");
        }
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds) {
    const QDir dir(folder);
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-maxAgeSeconds);
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList({kTemporaryPrefix + "*" + kTemporarySuffix},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (pathKind(entry.filePath()) != PathKind::Regular) continue;
        if (entry.lastModified() >= cutoff) continue;
        if (QFile::remove(entry.filePath())) ++removed;
    }
    return removed;
}

std::optional<QJsonObject> parseObject(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> loadTable(const QString& path) {
    const auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    return parseObject(*bytes);
}

WriteResult saveTable(const QJsonObject& record, const QString& path) {
    return writeFileWhole(path, QJsonDocument(record).toJson(QJsonDocument::Indented));
}

}  // namespace orvex::jsonStore
