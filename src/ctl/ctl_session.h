#pragma once

#include <QJsonObject>
#include <QObject>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <optional>

#include "core/model/instrument.h"
#include "ctl/ctl_request.h"

namespace orvex {

// One run of orvexq7ctl on the event loop: connect, identify the instrument, check the PIN,
// queue the command's operations, wait until the instrument has answered all of them and
// report. Results go to `out`, the one-line reason for a failure to `err`.
class CtlSession : public QObject {
    Q_OBJECT

public:
    CtlSession(CtlRequest request, QTextStream& out, QTextStream& err, QObject* parent = nullptr);
    ~CtlSession() override;

    // Starts the work; finished() follows once, always from the event loop.
    void start();

signals:
    void finished(int exitCode);

private:
    enum class Phase { Idle, Connecting, Identifying, ReadingPin, Working, Done };

    void check();
    bool queueDrained() const;
    void queueCommand();
    void report();
    void printStatus();
    void printDifferences();
    // The downloaded settings to the file or to `out`; false (and failed) when not written.
    bool writeDownload();
    // No FILE, or "-": the download goes to `out`.
    bool writesStandardOutput() const;
    QJsonObject withAddress(QJsonObject object) const;
    void fail(CtlExit code, const QString& message);
    void finish(CtlExit code);
    QString endpointText() const;

    CtlRequest request_;
    QTextStream& out_;
    QTextStream& err_;
    Phase phase_ = Phase::Idle;
    // Settings read from the file to upload, by an instrument that never connects.
    std::unique_ptr<Instrument> offline_;
    // With --partial, the file's settings alone, to lay over what the instrument holds.
    std::optional<SettingsSnapshot> partial_;
    std::unique_ptr<Instrument> instrument_;
    std::optional<bool> firstAttemptConnected_;
    bool consentRefused_ = false;
    // Why the settings of a partial upload were not sent, once they were read.
    QString timingRefusal_;
    QString envelopeRefusal_;
    QTimer deadline_;
};

}  // namespace orvex
