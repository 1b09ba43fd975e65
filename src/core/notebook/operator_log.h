#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/files/json_store.h"

namespace orvex {

class Instrument;

// "operator-log.jsonl": one JSON object a line, appended, flushed and synced line by line. A
// torn last line (a crash mid-write) is skipped by readers and closed off by the next append.
// At 10 MiB the file moves to ".1" (".1" to ".2", ... keeping 5). Only a regular file is read
// or appended to (never a pipe, a device or through a symbolic link), and each append holds
// an advisory lock (flock) on it, so that writers in several processes never mix their lines.
class OperatorLog {
public:
    static constexpr qint64 kRotateBytes = 10 * 1024 * 1024;
    static constexpr int kKeptFiles = 5;
    // Lines longer than this are none of ours: readers skip them, so none is written.
    static constexpr qint64 kMaxLineBytes = 64 * 1024;
    // How long an append waits for another writer's lock before it gives up.
    static constexpr int kLockWaitMs = 2000;
    static inline const QString kFileName = QStringLiteral("operator-log.jsonl");

    // `lockWaitMs`: the patience for another writer's lock (tests of many writers at once on
    // a busy machine give more).
    explicit OperatorLog(QString path, int lockWaitMs = kLockWaitMs)
        : path_(std::move(path)), lockWaitMs_(lockWaitMs) {}
    // The log in the documents directory.
    static QString defaultPath();

    const QString& path() const { return path_; }
    // Appends one line whole, or nothing (a line cut by a full disk is taken back), and says
    // why when it could not.
    jsonStore::WriteResult append(const QJsonObject& entry);
    // The line for an instrument's action: time (ISO 8601 with zone), the front end that did it
    // ("app", "cli", "python"), instrument name, address with its port, revision, serial,
    // action, outcome and the details.
    static QJsonObject entryFor(const Instrument& instrument, const QString& action,
                                const QString& outcome, const QJsonObject& details = {},
                                const QDateTime& time = QDateTime::currentDateTime(),
                                const QString& frontEnd = {});
    // "stopped; the operator log could not be written: No space left on device": what was
    // done, and why it is not in the log.
    static QString failureLine(const QJsonObject& entry, const QString& error);

    // Every whole line of the log and its rotated files, oldest first. `problems`, when given,
    // receives one line for each file that is there but could not be read.
    std::vector<QJsonObject> read(QStringList* problems = nullptr) const;
    // The whole lines of one file's contents that hold a JSON object, appended to `entries`.
    static void readEntries(QIODevice& file, std::vector<QJsonObject>& entries,
                            qint64 maxLineBytes = kMaxLineBytes);
    // The failure line of the latest append that failed, if any did since the last call.
    std::optional<QString> takeFailure();
    // Sends every instrument action to this log until the returned guard is destroyed; an
    // action that could not be logged is posted to the status line and kept for takeFailure.
    class Recording;

private:
    bool rotate() const;
    QString path_;
    int lockWaitMs_ = kLockWaitMs;
    std::optional<QString> failure_;
};

class OperatorLog::Recording {
public:
    // `frontEnd`: "app", "cli" or "python", written into every line.
    explicit Recording(OperatorLog& log, QString frontEnd = {});
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

// One line as `orvexq7ctl log` prints it.
QString readableLogLine(const QJsonObject& entry);

}  // namespace orvex
