/*
 * Runs one CtlSession per request side by side and holds their text back until the last has
 * finished, so outputs never interleave. Each session writes into its own Run; its finished signal
 * reaches sessionFinished, which counts down and finally prints the runs in request order, not in
 * the order they ended.
 */
#include "ctl/ctl_parallel.h"

#include "core/link/endpoint.h"
#include "ctl/ctl_session.h"

namespace orvex {

// The streams write into this object's own strings and the session keeps references to the
// streams, so a Run must stay at one address. Member order matters too: the session is destroyed
// before the streams, and they before the strings. An exitCode of -1 marks a run that has not
// finished.
struct CtlParallel::Run {
    QString endpoint;
    QString out, err;
    QTextStream outStream{&out}, errStream{&err};
    std::unique_ptr<CtlSession> session;
    int exitCode = -1;
};

std::optional<std::pair<QString, int>> splitAddress(const QString& text, int defaultPort) {
    const auto endpoint = parseEndpoint(text, defaultPort);
    if (!endpoint) return std::nullopt;
    return std::pair{endpoint->address, endpoint->port};
}

CtlParallel::CtlParallel(const std::vector<CtlRequest>& requests, QTextStream& out,
                         QTextStream& err)
    : out_(out), err_(err), json_(!requests.empty() && requests.front().json) {
    for (const CtlRequest& request : requests) {
        auto run = std::make_unique<Run>();
        run->endpoint = endpointText(request.address, request.port);
        run->session = std::make_unique<CtlSession>(request, run->outStream, run->errStream);
        Run* raw = run.get();
        connect(run->session.get(), &CtlSession::finished, this,
                [this, raw](int exitCode) { sessionFinished(*raw, exitCode); });
        runs_.push_back(std::move(run));
    }
}

// Defined here because deleting the runs needs the complete types Run and CtlSession.
CtlParallel::~CtlParallel() = default;

void CtlParallel::start() {
    pending_ = int(runs_.size());
    for (auto& run : runs_) run->session->start();
}

void CtlParallel::sessionFinished(Run& run, int exitCode) {
    // Counting the same run twice would bring pending_ to zero while another session is still
    // working.
    if (run.exitCode >= 0) return;
    run.exitCode = exitCode;
    // Statuses 0, 3 and 2 give 3.
    exitCode_ = std::max(exitCode_, exitCode);
    if (--pending_ > 0) return;
    for (auto& each : runs_) {
        each->outStream.flush();
        each->errStream.flush();
        // JSON Lines: each object names its own address, and nothing else goes between them.
        if (!json_) out_ << each->endpoint << '\n';
        out_ << each->out;
        for (const QString& line : each->err.split(u'\n', Qt::SkipEmptyParts))
            err_ << each->endpoint << ": " << line << '\n';
    }
    out_.flush();
    err_.flush();
    emit finished(exitCode_);
}

}  // namespace orvex
