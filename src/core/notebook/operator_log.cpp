#include "core/notebook/operator_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include "core/files/directories.h"
#include "core/model/action_log.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

QString rotated(const QString& path, int n) {
    return path + u'.' + QString::number(n);
}

bool writeAll(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Whether the file ends in the middle of a line.
bool endsTorn(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return false;
    char last = '\n';
    return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

QString serialText(const QJsonValue& serial) {
    if (serial.isString()) return serial.toString();
    if (serial.isDouble()) return QString::number(serial.toDouble(), 'f', 0);
    return {};
}

}  // namespace

QString OperatorLog::defaultPath() {
    return documentsDirectory() + u'/' + kFileName;
}

bool OperatorLog::rotateIfNeeded(qint64 adding) {
    const QFileInfo info(path_);
    if (!info.exists() || info.size() + adding <= kRotateBytes) return true;
    QFile::remove(rotated(path_, kKeptFiles));
    for (int n = kKeptFiles - 1; n >= 1; --n) {
        if (QFile::exists(rotated(path_, n)))
            QFile::rename(rotated(path_, n), rotated(path_, n + 1));
    }
    return QFile::rename(path_, rotated(path_, 1));
}

bool OperatorLog::append(const QJsonObject& entry) {
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    line += '\n';
    if (!rotateIfNeeded(line.size())) return false;
    const QByteArray name = QFile::encodeName(path_);
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A torn line is closed off, so this one stands on a line of its own.
    if (endsTorn(fd)) line.prepend('\n');
    const bool ok = writeAll(fd, line) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

QJsonObject OperatorLog::entryFor(const Instrument& instrument, const QString& action,
                                  const QString& outcome, const QJsonObject& details,
                                  const QDateTime& time) {
    QJsonObject entry = details;
    entry["time"] = time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
    entry["instrument"] = instrument.InstrumentName;
    entry["address"] = instrument.connection.address;
    entry["revision"] = instrument.Revision;
    entry["serial"] = serialText(instrument.SerialNumber);
    entry["action"] = action;
    entry["outcome"] = outcome;
    return entry;
}

std::vector<QJsonObject> OperatorLog::read() const {
    std::vector<QJsonObject> entries;
    for (int n = kKeptFiles; n >= 0; --n) {
        QFile file(n == 0 ? path_ : rotated(path_, n));
        if (file.open(QIODevice::ReadOnly)) readEntries(file, entries);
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

OperatorLog::Recording::Recording(OperatorLog& log) {
    setActionSink([&log](const Instrument& instrument, const QString& action,
                         const QString& outcome, const QJsonObject& details) {
        log.append(entryFor(instrument, action, outcome, details));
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
    QString line = QStringLiteral("%1  %2 (%3, serial %4, %5)  %6: %7")
                       .arg(printable(entry["time"]), printable(entry["instrument"]),
                            printable(entry["address"]), printable(entry["serial"]),
                            printable(entry["revision"]), printable(entry["action"]),
                            printable(entry["outcome"]));
    if (entry.contains("sha256")) line += QStringLiteral("  sha256 ") + printable(entry["sha256"]);
    return line;
}

}  // namespace orvex
