/*
 * Prints the operator log, filtered by front end, serial number and earliest time, and folds a
 * failed log write into another command's exit status. The options are checked before the log is
 * read, so a usage error puts nothing on `out`. Entries are filtered in the order they are read:
 * text lines go out one at a time, while JSON is gathered into a single object at the end.
 * Problems met while reading do not hold back the other entries.
 */
#include "ctl/ctl_log.h"

#include <QDateTime>
#include <QJsonArray>

#include "core/notebook/json_output.h"
#include "core/notebook/operator_log.h"
#include "ctl/ctl_request.h"

namespace orvex {

namespace {

// A date alone means from its local midnight.
std::optional<QDateTime> sinceTime(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid()) return time;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) return date.startOfDay();
    return std::nullopt;
}

}  // namespace

int runLog(const LogRequest& request, QTextStream& out, QTextStream& err) {
    if (!request.frontEnd.isEmpty() &&
        !QStringList{"app", "cli", "python"}.contains(request.frontEnd)) {
        err << "--front-end takes app, cli or python, got " << request.frontEnd << Qt::endl;
        return int(CtlExit::Usage);
    }
    std::optional<QDateTime> since;
    if (!request.since.isEmpty()) {
        since = sinceTime(request.since);
        if (!since) {
            err << "--since takes a date (YYYY-MM-DD) or a date and time, got " << request.since
                << Qt::endl;
            return int(CtlExit::Usage);
        }
    }
    const OperatorLog log(OperatorLog::defaultPath());
    QJsonArray entries;
    QStringList problems;
    for (const QJsonObject& entry : log.read(&problems)) {
        if (!request.serial.isEmpty() && entry["serial"].toString() != request.serial) continue;
        if (!request.frontEnd.isEmpty() && entry["front end"].toString() != request.frontEnd)
            continue;
        // The bound itself is included. An entry whose time cannot be parsed is dropped here, yet
        // is still printed when no --since is given.
        if (since) {
            const QDateTime time = QDateTime::fromString(entry["time"].toString(), Qt::ISODate);
            if (!time.isValid() || time < *since) continue;
        }
        if (request.json)
            entries.append(entry);
        else
            out << readableLogLine(entry) << '\n';
    }
    if (request.json) out << jsonOutput::line({{"entries", entries}});
    // Flushed before the problems are written, so on a shared terminal the entries come first.
    out.flush();
    for (const QString& problem : problems) err << problem << Qt::endl;
    return int(problems.isEmpty() ? CtlExit::Ok : CtlExit::OperatorLog);
}

// Only a success is replaced: Ok (0) becomes OperatorLog (14), while a Timeout (3) stays 3 and the
// log failure is just printed.
int withLogOutcome(int exitCode, OperatorLog& log, QTextStream& err) {
    const auto failure = log.takeFailure();
    if (!failure) return exitCode;
    err << *failure << Qt::endl;
    return exitCode == int(CtlExit::Ok) ? int(CtlExit::OperatorLog) : exitCode;
}

}  // namespace orvex
