/*
 * Reads, writes and parses JSON files, keeping to regular files so that a link, pipe or device at
 * a path is refused. Writing goes to a temporary file in the target's folder, which is synced and
 * then renamed over the target, so a reader finds the old content or the new, not a part. Its
 * write, sync, close and rename calls go through `FileOps::current`. Reading is bounded by a size
 * limit, checked before and during the read. `listMembers` scans JSON text directly, returning
 * list elements as they were written, apart from white space.
 */
#include "core/files/json_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/files/file_ops.h"

namespace orvex::jsonStore {

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString notRegular() {
    return QCoreApplication::translate("orvex::jsonStore", "not a regular file");
}

QString tooLarge(qint64 maxBytes) {
    return QCoreApplication::translate("orvex::jsonStore", "larger than %1 bytes").arg(maxBytes);
}

// Must be the same folder as the target, because a rename works only within one file system. The
// name carries a random 64-bit number in hexadecimal, and the exclusive open fails if it is taken
// after all.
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
        // A write of 0 bytes sets no errno and would repeat forever, so it is reported as a full
        // disk. Empty `bytes` never enter the loop and succeed.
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

// Returns a descriptor that the caller must close, or -1 with the reason in `error`, which may be
// null. A missing file passes the first look, so `flags` may contain O_CREAT; `mode` matters only
// then.
int openRegular(const QString& path, int flags, QString* error, int mode) {
    const auto failed = [error](const QString& why) {
        if (error) *error = why;
        return -1;
    };
    const QByteArray name = QFile::encodeName(path);
    // Looked at first, so that not even the open reaches a pipe or a device.
    struct stat before;
    if (::lstat(name.constData(), &before) == 0 && !S_ISREG(before.st_mode))
        return failed(notRegular());
    // O_NONBLOCK keeps the open from waiting if a pipe took the name after the first look, and
    // O_NOFOLLOW makes a link fail with ELOOP. O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd =
        ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        // Something else may have taken the name meanwhile.
        const int openError = errno;
        if (openError == ELOOP || pathKind(path) == PathKind::Other) return failed(notRegular());
        return failed(systemError(openError));
    }
    // The open file itself is checked, since the name may have changed hands after `lstat`.
    // O_NONBLOCK is cleared afterwards, so the caller gets an ordinary descriptor.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(notRegular());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Missing is reported only for ENOENT. A path that cannot be examined for another reason counts as
// Other, so callers do not take it for a free name.
PathKind pathKind(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return errno == ENOENT ? PathKind::Missing : PathKind::Other;
    }
    return S_ISREG(info.st_mode) ? PathKind::Regular : PathKind::Other;
}

// Until the rename succeeds, each failure removes the temporary file and leaves the target
// untouched. The steps depend on their order: write, sync, close, rename, then sync the folder.
WriteResult writeFileWhole(const QString& path, const QByteArray& bytes) {
    FileOps& ops = FileOps::current();
    const QByteArray target = QFile::encodeName(path);
    struct stat old;
    const bool replacing = ::lstat(target.constData(), &old) == 0;
    // A rename would replace a symbolic link itself and not the file it names, so a link is
    // refused.
    if (replacing && !S_ISREG(old.st_mode)) return {notRegular()};

    const QByteArray temporary = QFile::encodeName(temporaryPathBeside(path));
    // The mode 0666 is reduced by the process's umask; this decides the permissions of a file that
    // did not exist before.
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return {systemError(errno)};
    // The new file keeps the old one's permissions.
    if (replacing) ::fchmod(fd, old.st_mode & 07777);

    int error = 0;
    bool written = writeAll(ops, fd, bytes, error);
    // The content has to be on disk before the rename, or a power loss could leave the target's
    // name on an empty or partial file.
    if (written && ops.fsync(fd) != 0) {
        error = errno;
        written = false;
    }
    // Closes even after a failed write, so the descriptor does not leak, but then keeps the
    // earlier error.
    if (ops.close(fd) != 0 && written) {
        error = errno;
        written = false;
    }
    // What stands at the path may have changed meanwhile: still only a regular file or nothing.
    if (written && pathKind(path) == PathKind::Other) {
        ::unlink(temporary.constData());
        return {notRegular()};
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
    // Taken before `close`, which may change errno; it is used only if the sync failed.
    error = errno;
    ::close(dirFd);
    if (!synced) return {systemError(error)};
    return {};
}

namespace {

std::optional<FileStamp> stampOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    // Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // Device and inode change when a file is replaced by rename, as `writeFileWhole` does. The
    // change time also reveals an edit in place that kept the size and had its modification time
    // set back.
    return FileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                     ns(info.st_mtim), ns(info.st_ctim)};
}

}  // namespace

std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return stampOf(info);
}

// Describes the file that is open, even when its path has since been given to another one.
std::optional<FileStamp> fileStamp(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return stampOf(info);
}

// A file of exactly `maxBytes` is still read; one byte more fails, and no partial content is
// returned.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes, QString* error) {
    const auto failed = [error](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Resources built into the application are no files of the file system.
    if (path.startsWith(u':')) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) return failed(resource.errorString());
        if (resource.size() > maxBytes) return failed(tooLarge(maxBytes));
        return resource.readAll();
    }
    const int fd = openRegular(path, O_RDONLY, error);
    // `openRegular` has already put the reason in `error`.
    if (fd < 0) return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int statError = errno;
        ::close(fd);
        return failed(systemError(statError));
    }
    // Refuses by the reported size first, before memory is reserved for it.
    if (info.st_size > maxBytes) {
        ::close(fd);
        return failed(tooLarge(maxBytes));
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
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
        // The file may have grown since its size was taken, so the limit is checked again for each
        // block.
        if (bytes.size() + got > maxBytes) {
            ::close(fd);
            return failed(tooLarge(maxBytes));
        }
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

// Clears away temporary files left by writes that were interrupted. The age limit spares those of
// writes still under way: with 3600 seconds at 12:00, a file last changed at 10:59 goes and one of
// 11:00 stays. Returns how many were really removed.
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

// A text whose outermost value is a list is refused just like one that does not parse.
std::optional<QJsonObject> parseObject(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(const QByteArray& text, qsizetype i) {
    while (i < text.size() && isJsonSpace(text[i])) ++i;
    return i;
}

// One past the closing quote of the string that starts at `i`.
qsizetype skipString(const QByteArray& text, qsizetype i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Steps over the escaped character, so an escaped quote does not end the string.
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

// One past the value that starts at `i`.
qsizetype skipValue(const QByteArray& text, qsizetype i) {
    if (i >= text.size()) return i;
    if (text[i] == '"') return skipString(text, i);
    // Numbers and words run up to white space, a comma or a closing bracket, which is left for the
    // caller.
    if (text[i] != '{' && text[i] != '[') {
        while (i < text.size() && !isJsonSpace(text[i]) && text[i] != ',' && text[i] != ']' &&
               text[i] != '}')
            ++i;
        return i;
    }
    int depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Strings are skipped whole, because brackets inside them must not change the depth.
        if (c == '"') {
            i = skipString(text, i);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        // Both kinds of bracket share one counter, which is enough for text that is well-formed:
        // in [{"a":1}] it goes 1, 2, 1, 0 and the value ends after the last bracket.
        if ((c == '}' || c == ']') && --depth == 0) return i + 1;
        ++i;
    }
    return i;
}

QByteArray withoutSpaces(const QByteArray& text, qsizetype from, qsizetype to) {
    // Dropping white space never lengthens the text, so the original length is enough room; the
    // unused rest is cut off at the end.
    QByteArray out(to - from, Qt::Uninitialized);
    char* put = out.data();
    for (qsizetype i = from; i < to;) {
        if (text[i] == '"') {
            // Strings are copied unchanged, since spaces inside them belong to the value.
            const qsizetype end = std::min(skipString(text, i), to);
            std::memcpy(put, text.constData() + i, size_t(end - i));
            put += end - i;
            i = end;
        } else {
            if (!isJsonSpace(text[i])) *put++ = text[i];
            ++i;
        }
    }
    out.truncate(put - out.constData());
    return out;
}

}  // namespace

// Expects text that parses as JSON. With the key "a", {"a": [1.0, {"b": 2}]} gives the two members
// 1.0 and {"b":2}; the number keeps its spelling, which parsing and encoding again might not
// preserve. The list is empty when the key is missing or its value is no list.
std::optional<QByteArrayList> listMembers(const QByteArray& object, const QString& key) {
    QByteArrayList members;
    int found = 0;
    qsizetype i = skipSpace(object, 0);
    if (i >= object.size() || object[i] != '{') return members;
    i = skipSpace(object, i + 1);
    while (i < object.size() && object[i] == '"') {
        const qsizetype keyEnd = skipString(object, i);
        const QByteArray quoted = object.mid(i, keyEnd - i);
        // A key written with escapes is read as the parser reads it.
        const QString name =
            quoted.contains('\\')
                ? QJsonDocument::fromJson("[" + quoted + "]").array().at(0).toString()
                : QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
        i = skipSpace(object, skipSpace(object, keyEnd) + 1);  // past the colon
        const qsizetype valueEnd = skipValue(object, i);
        // Counting goes on after the first match, so that a repeated key is noticed; only the
        // first one's elements are collected.
        if (name == key && ++found == 1 && object[i] == '[') {
            qsizetype at = skipSpace(object, i + 1);
            while (at < valueEnd && object[at] != ']') {
                const qsizetype end = skipValue(object, at);
                members.append(withoutSpaces(object, at, end));
                at = skipSpace(object, end);
                if (at < valueEnd && object[at] == ',') at = skipSpace(object, at + 1);
            }
        }
        i = skipSpace(object, valueEnd);
        if (i < object.size() && object[i] == ',') i = skipSpace(object, i + 1);
    }
    // With the key given twice it is ambiguous which list is meant, so nothing is returned, as
    // distinct from an empty list.
    if (found > 1) return std::nullopt;
    return members;
}

// An unreadable file and one that holds no JSON object both give nothing, without a reason;
// `readFile` and `parseObject` called separately tell them apart.
std::optional<QJsonObject> loadTable(const QString& path) {
    const auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    return parseObject(*bytes);
}

// QJsonObject keeps its keys sorted, so members come out in key order, whatever order they were
// inserted in.
QByteArray encodeTable(const QJsonObject& record, Layout layout) {
    return QJsonDocument(record).toJson(layout == Layout::Compact ? QJsonDocument::Compact
                                                                  : QJsonDocument::Indented);
}

// The record is encoded completely in memory before the file is touched.
WriteResult saveTable(const QJsonObject& record, const QString& path, Layout layout) {
    return writeFileWhole(path, encodeTable(record, layout));
}

}  // namespace orvex::jsonStore
