#include "core/notebook/operator_log.h"

#include "core/link/endpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "core/files/directories.h"
#include "core/files/file_ops.h"
#include "core/model/action_log.h"
#include "core/model/instrument.h"
#include "core/util/status_notices.h"

namespace orvex {

namespace {

QString rotated(const QString& path, int n) {
    return path + u'.' + QString::number(n);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray& bytes, int& error) {
    FileOps& ops = FileOps::current();
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ops.write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Whether the file ends in the middle of a line.
bool endsTorn(int fd, qint64 size) {
    char last = '\n';
    return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

// Waits a bounded time for the lock: a writer that never lets go must not hang the caller.
bool lockWithin(int fd, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (deadline.hasExpired()) return false;
        QThread::usleep(500);
    }
}

// Whether `fd` is still the file at `path`: another writer may have rotated it meanwhile.
bool stillAt(int fd, const QString& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

QString serialText(const QJsonValue& serial) {
    if (serial.isString()) return serial.toString();
    if (serial.isDouble()) return QString::number(serial.toDouble(), 'f', 0);
    return {};
}

// "stopped" for a stop that was answered; otherwise the action and its outcome.
QString donePhrase(const QString& action, const QString& outcome) {
    static const std::map<QString, QString> answered{{"stop", "stopped"},
                                                     {"stop all", "stopped"},
                                                     {"run", "started"},
                                                     {"upload", "uploaded"},
                                                     {"download", "downloaded"},
                                                     {"relay open", "relay opened"},
                                                     {"relay close", "relay closed"}};
    if (outcome == "answered") {
        if (const auto found = answered.find(action); found != answered.end()) return found->second;
        if (action.startsWith("trigger ")) return "trigger set to " + action.mid(8);
    }
    return outcome.isEmpty() ? action : action + u' ' + outcome;
}

}  // namespace

QString OperatorLog::defaultPath() {
    return documentsDirectory() + u'/' + kFileName;
}

// Called with the lock on the file at the path held, so one writer alone moves the files.
bool OperatorLog::rotate() const {
    const auto move = [](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) ==
                   0 ||
               errno == ENOENT;
    };
    ::unlink(QFile::encodeName(rotated(path_, kKeptFiles)).constData());
    for (int n = kKeptFiles - 1; n >= 1; --n) move(rotated(path_, n), rotated(path_, n + 1));
    return move(path_, rotated(path_, 1));
}

jsonStore::WriteResult OperatorLog::append(const QJsonObject& entry) {
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    line += '\n';
    if (line.size() + 1 > kMaxLineBytes) return {"the entry is longer than a line of the log"};
    // A few tries: each time another writer rotated the file while this one waited.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QString error;
        const int fd = jsonStore::openRegular(path_, O_RDWR | O_APPEND | O_CREAT, &error, 0600);
        if (fd < 0) return {error};
        const auto done = [fd](const QString& why) -> jsonStore::WriteResult {
            ::close(fd);  // and with it the lock
            return {why};
        };
        if (!lockWithin(fd, lockWaitMs_)) return done("locked by another program");
        struct stat info {};
        if (!stillAt(fd, path_) || ::fstat(fd, &info) != 0) {
            ::close(fd);
            continue;
        }
        if (info.st_size > 0 && info.st_size + line.size() > kRotateBytes) {
            const bool moved = rotate();
            const int rotateError = errno;
            ::close(fd);
            if (!moved) return {"could not be rotated: " + systemError(rotateError)};
            continue;
        }
        // A torn line is closed off, so this one stands on a line of its own.
        const QByteArray bytes = endsTorn(fd, info.st_size) ? '\n' + line : line;
        int writeError = 0;
        bool ok = writeAll(fd, bytes, writeError);
        if (ok && FileOps::current().fsync(fd) != 0) {
            writeError = errno;
            ok = false;
        }
        // What part of the line got in is taken back: the log holds whole lines only.
        if (!ok && ::ftruncate(fd, info.st_size) == 0) FileOps::current().fsync(fd);
        if (::close(fd) != 0 && ok) {
            writeError = errno;
            ok = false;
        }
        if (!ok) return {systemError(writeError)};
        return {};
    }
    return {"it kept being rotated by other writers"};
}

QJsonObject OperatorLog::entryFor(const Instrument& instrument, const QString& action,
                                  const QString& outcome, const QJsonObject& details,
                                  const QDateTime& time, const QString& frontEnd) {
    QJsonObject entry = details;
    entry["time"] = time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
    if (!frontEnd.isEmpty()) entry["front end"] = frontEnd;
    entry["instrument"] = instrument.InstrumentName;
    entry["address"] = endpointText(instrument.connection.address, instrument.connection.port);
    entry["revision"] = instrument.Revision;
    entry["serial"] = serialText(instrument.SerialNumber);
    entry["action"] = action;
    entry["outcome"] = outcome;
    return entry;
}

std::vector<QJsonObject> OperatorLog::read(QStringList* problems) const {
    std::vector<QJsonObject> entries;
    for (int n = kKeptFiles; n >= 0; --n) {
        const QString name = n == 0 ? path_ : rotated(path_, n);
        if (jsonStore::pathKind(name) == jsonStore::PathKind::Missing) continue;
        QString error;
        const int fd = jsonStore::openRegular(name, O_RDONLY, &error);
        QFile file;
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0) ::close(fd);
            if (problems) *problems << QFileInfo(name).fileName() + " could not be read: " + error;
            continue;
        }
        readEntries(file, entries);
    }
    return entries;
}

void OperatorLog::readEntries(QIODevice& file, std::vector<QJsonObject>& entries,
                              qint64 maxLineBytes) {
    // One buffer for every line: a buffer of the longest line for each would cost far more
    // than reading the line.
    QByteArray buffer(maxLineBytes, Qt::Uninitialized);
    bool inLongLine = false;
    while (!file.atEnd()) {
        const qint64 read = file.readLine(buffer.data(), maxLineBytes);
        if (read <= 0) break;  // a read error: nothing more will come
        const QByteArray line = QByteArray::fromRawData(buffer.constData(), read);
        // The rest of a line too long to be ours, or a torn last line: skipped.
        const bool whole = line.endsWith('\n');
        const bool skipped = inLongLine || !whole;
        inLongLine = !whole;
        if (skipped) continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            entries.push_back(doc.object());
    }
}

QString OperatorLog::failureLine(const QJsonObject& entry, const QString& error) {
    return donePhrase(entry["action"].toString(), entry["outcome"].toString()) +
           "; the operator log could not be written: " + error;
}

std::optional<QString> OperatorLog::takeFailure() {
    return std::exchange(failure_, std::nullopt);
}

OperatorLog::Recording::Recording(OperatorLog& log, QString frontEnd) {
    setActionSink([&log, frontEnd](const Instrument& instrument, const QString& action,
                                   const QString& outcome, const QJsonObject& details) {
        const QJsonObject entry =
            entryFor(instrument, action, outcome, details, QDateTime::currentDateTime(), frontEnd);
        const jsonStore::WriteResult written = log.append(entry);
        if (written) return;
        log.failure_ = failureLine(entry, written.error);
        StatusNotices::post(*log.failure_);
    });
}

OperatorLog::Recording::~Recording() {
    setActionSink({});
}

namespace {

// A text of the log as it may reach a terminal: line breaks and control characters (escape
// sequences among them) become spaces, so that one entry stays one line and shows as written.
QString printable(const QJsonValue& value) {
    QString text = value.toString();
    for (QChar& c : text) {
        if ((c.isSpace() && c != ' ') || c.category() == QChar::Other_Control) c = ' ';
    }
    return text;
}

}  // namespace

QString readableLogLine(const QJsonObject& entry) {
    const QString frontEnd = entry["front end"].toString();
    QString line = QStringLiteral("%1  %2 (%3, serial %4, %5)  %6: %7")
                       .arg(printable(entry["time"]) +
                                (frontEnd.isEmpty() ? "" : "  " + printable(entry["front end"])),
                            printable(entry["instrument"]), printable(entry["address"]),
                            printable(entry["serial"]), printable(entry["revision"]),
                            printable(entry["action"]), printable(entry["outcome"]));
    if (entry.contains("sha256")) line += QStringLiteral("  sha256 ") + printable(entry["sha256"]);
    return line;
}

}  // namespace orvex
