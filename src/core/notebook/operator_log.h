#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace orvex {

class Instrument;

// "operator-log.jsonl": one JSON object a line, appended, flushed and synced line by line. A
// torn last line (a crash mid-write) is skipped by readers and closed off by the next append.
// At 10 MiB the file moves to ".1" (".1" to ".2", ... keeping 5).
class OperatorLog {
public:
    static constexpr qint64 kRotateBytes = 10 * 1024 * 1024;
    static constexpr int kKeptFiles = 5;
    static inline const QString kFileName = QStringLiteral("operator-log.jsonl");

    explicit OperatorLog(QString path) : path_(std::move(path)) {}
    // The log in the documents directory.
    static QString defaultPath();

    const QString& path() const { return path_; }
    // Appends one line; false when it could not be written whole.
    bool append(const QJsonObject& entry);
    // The line for an instrument's action: time (ISO 8601 with zone), instrument name,
    // address, revision, serial, action, outcome and the details.
    static QJsonObject entryFor(const Instrument& instrument, const QString& action,
                                const QString& outcome, const QJsonObject& details = {},
                                const QDateTime& time = QDateTime::currentDateTime());

    // Every whole line of the log and its rotated files, oldest first.
    std::vector<QJsonObject> read() const;
    // A line longer than this is not one of ours.
    static constexpr qint64 kMaxLineBytes = 64 * 1024;
    // The whole lines of one file's contents that hold a JSON object, appended to `entries`.
    static void readEntries(QIODevice& file, std::vector<QJsonObject>& entries,
                            qint64 maxLineBytes = kMaxLineBytes);
    // Sends every instrument action to this log until the returned guard is destroyed.
    class Recording;

private:
    bool rotateIfNeeded(qint64 adding);
    QString path_;
};

class OperatorLog::Recording {
public:
    explicit Recording(OperatorLog& log);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

// One line as `orvexq7ctl log` prints it.
QString readableLogLine(const QJsonObject& entry);

}  // namespace orvex
