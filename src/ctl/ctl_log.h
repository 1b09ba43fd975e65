#pragma once

#include <QString>
#include <QTextStream>

namespace orvex {

struct LogRequest {
    QString since;   // an ISO 8601 date or date and time; empty: everything
    QString serial;  // empty: every instrument
    bool json = false;
    QString frontEnd;  // "app", "cli" or "python"; empty: all three  // one {"entries": [...]}
                       // object, the entries as the log holds them
};

// `orvexq7ctl log`: prints the operator log readably (or as JSON), oldest first. Returns the
// exit status.
int runLog(const LogRequest& request, QTextStream& out, QTextStream& err);

class OperatorLog;
// After a command: when an action could not be logged, says so on `err` ("stopped; the
// operator log could not be written: ...") and turns a success into the log's exit status.
int withLogOutcome(int exitCode, OperatorLog& log, QTextStream& err);

}  // namespace orvex
