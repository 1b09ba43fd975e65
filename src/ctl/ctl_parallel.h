#pragma once

#include <QObject>
#include <QString>
#include <QTextStream>
#include <memory>
#include <optional>
#include <vector>

#include "ctl/ctl_request.h"

namespace orvex {

class CtlSession;

// "HOST" or "HOST:PORT"; nothing when the port is not a number.
std::optional<std::pair<QString, int>> splitAddress(const QString& text, int defaultPort);

// One command on several instruments at once (stop and status): every session runs in
// parallel; once all are done each one's output is printed under a "HOST:PORT" line (with
// --json one object a line, each holding its "address") and its errors prefixed with it, and the
// exit status is the highest of theirs.
class CtlParallel : public QObject {
    Q_OBJECT

public:
    CtlParallel(const std::vector<CtlRequest>& requests, QTextStream& out, QTextStream& err);
    ~CtlParallel() override;
    void start();

signals:
    void finished(int exitCode);

private:
    struct Run;
    void sessionFinished(Run& run, int exitCode);

    std::vector<std::unique_ptr<Run>> runs_;
    QTextStream& out_;
    QTextStream& err_;
    int pending_ = 0;
    int exitCode_ = 0;
    bool json_ = false;
};

}  // namespace orvex
