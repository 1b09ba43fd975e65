#pragma once

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "core/model/instrument.h"
#include "script_error.h"

namespace orvex::script {

// One connected instrument for a script: each call queues its operations as orvexq7ctl does,
// runs the event loop until the instrument has answered them all and then returns, or throws
// a ScriptError with the tool's message. The link stays open between calls.
class ScriptInstrument {
public:
    struct Options {
        QString address = "127.0.0.1";
        int port = 23;
        double pin = kDefaultPin;
        double timeoutSeconds = 10;  // for the connection and for each call
    };

    // Connects, identifies the instrument and checks the PIN.
    explicit ScriptInstrument(Options options);
    ~ScriptInstrument();
    ScriptInstrument(const ScriptInstrument&) = delete;
    ScriptInstrument& operator=(const ScriptInstrument&) = delete;

    // The `status` command's object (revision, serial, activity, condition flags).
    QJsonObject status();
    SettingsSnapshot download();
    // Stop, every setting, start, and the read-back: throws when the instrument holds others.
    // A delta upload unless `full`.
    void upload(const SettingsSnapshot& snapshot, bool allowDangerousOutput, bool full = false);
    void run(bool allowDangerousOutput);
    void stop();
    void trigger(const QString& mode);
    void relay(const QString& position);
    void close();
    bool isOpen() const { return instrument_ != nullptr; }
    QString endpointText() const;

private:
    void connectAndIdentify();
    // Queues the operations once the link is up and waits until all are answered.
    void runCommand(const std::function<void()>& queue, bool allowDangerousOutput);
    void waitFor(const std::function<bool()>& done, QDeadlineTimer deadline);
    bool queueDrained() const;
    bool linkUp() const;
    QDeadlineTimer callDeadline() const;
    [[noreturn]] void fail(ErrorKind kind, const QString& message);
    // After a call: fails when the link dropped while it was under way.
    void failIfInterrupted(ErrorKind kind, const QString& message);
    // After a call that was done: fails when the operator log could not take it.
    void reportLogFailure();
    [[noreturn]] void failDiffering(const InStep& inStep);

    Options options_;
    // Receives the queued wake-ups; they are dropped once it is gone.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<Instrument> instrument_;
    std::function<void()> wake_;
    std::optional<bool> firstAttemptConnected_;
    bool allowDangerousOutput_ = false;
    bool consentRefused_ = false;
    bool interrupted_ = false;           // the link dropped during the last call
    std::optional<QString> logFailure_;  // the operator log could not take the last call
};

}  // namespace orvex::script
