#include "script_instrument.h"

#include <map>

#include "core/files/saved_names.h"
#include "core/link/tcp_line_transport.h"
#include "core/model/action_log.h"
#include "core/notebook/json_output.h"
#include "core/notebook/operator_log.h"
#include "event_loop.h"

namespace orvex::script {

namespace {

// The revision before any answer, and the one an instrument that never answers keeps.
const QString kNotRead = "M0,F0";
const QString kNoAnswer = "Orvex Q7";

}  // namespace

ScriptInstrument::ScriptInstrument(Options options) : options_(std::move(options)) {
    ensureApplication();
    if (!isValidInstrumentAddress(options_.address))
        fail(ErrorKind::Unreachable, "invalid address: " + options_.address);
    connectAndIdentify();
}

ScriptInstrument::~ScriptInstrument() {
    close();
}

void ScriptInstrument::close() {
    if (instrument_) instrument_->stopComms();
    instrument_.reset();
    context_.reset();
}

QString ScriptInstrument::endpointText() const {
    return options_.address + ":" + QString::number(options_.port);
}

QDeadlineTimer ScriptInstrument::callDeadline() const {
    return QDeadlineTimer(qint64(options_.timeoutSeconds * 1000), Qt::PreciseTimer);
}

bool ScriptInstrument::linkUp() const {
    return instrument_ && instrument_->connection.connected;
}

bool ScriptInstrument::queueDrained() const {
    // A batch cut by a lost connection is sent again once the link is back.
    return instrument_->connection.isIdle() && !instrument_->batchesPending();
}

void ScriptInstrument::fail(ErrorKind kind, const QString& message) {
    // After these the instrument answered every command and the link is up; after the others
    // what is still queued must not reach the instrument later.
    const bool answered = kind == ErrorKind::SettingsDiffer || kind == ErrorKind::NotConfirmed ||
                          kind == ErrorKind::InterruptedUpload || kind == ErrorKind::LinkDropped;
    if (!answered) close();
    throw ScriptError(kind, message);
}

void ScriptInstrument::waitFor(const std::function<bool()>& done, QDeadlineTimer deadline) {
    if (!runUntil(done, deadline, wake_)) fail(ErrorKind::Timeout, "timeout");
}

void ScriptInstrument::connectAndIdentify() {
    context_ = std::make_unique<QObject>();
    Instrument::Options options;
    options.address = options_.address;
    options.port = options_.port;
    // Nothing else waits on this thread: a quick reply is taken without sleeping for it.
    options.transport = std::make_unique<TcpLineTransport>(
        TcpLineTransport::Tuning{.spinMicros = TcpLineTransport::kScriptSpinMicros});
    instrument_ = std::make_unique<Instrument>(std::move(options));
    instrument_->localPinNumber = options_.pin;
    // Logged under the name the application gave it, where it has one.
    if (const auto name = savedInstrumentName({options_.address, options_.port}))
        instrument_->InstrumentName = *name;
    instrument_->setConsentRequest([this](Instrument&, std::function<void(bool)> answer) {
        if (!allowDangerousOutput_) consentRefused_ = true;
        answer(allowDangerousOutput_);
    });
    // Looked at again once the link's pass is over, as the tool does.
    const auto wakeLater = [this] {
        QMetaObject::invokeMethod(
            context_.get(),
            [this] {
                if (wake_) wake_();
            },
            Qt::QueuedConnection);
    };
    instrument_->connection.attemptFinished = [this, wakeLater](bool connected) {
        if (!firstAttemptConnected_) firstAttemptConnected_ = connected;
        wakeLater();
    };
    // Every wait ends with the queue empty: a wake-up per command would only cost time.
    instrument_->connection.exchangeEnded = [this, wakeLater] {
        if (instrument_->connection.queuedCount() == 0) wakeLater();
    };
    // The link loop alone, without the status poll: only the calls' own traffic goes out.
    instrument_->connection.sendReceive();

    const QDeadlineTimer deadline = callDeadline();
    waitFor([this] { return firstAttemptConnected_.has_value(); }, deadline);
    if (!*firstAttemptConnected_)
        fail(ErrorKind::Unreachable, "instrument not reachable at " + endpointText());
    waitFor(
        [this] {
            return instrument_->Revision == kNoAnswer ||
                   (instrument_->Revision != kNotRead && linkUp());
        },
        deadline);
    if (instrument_->Revision == kNoAnswer)
        fail(ErrorKind::General, "no revision from the instrument at " + endpointText());
    if (!instrument_->usesPin()) return;
    instrument_->getPinNumber();
    waitFor([this] { return queueDrained(); }, deadline);
    if (instrument_->pinMismatch()) fail(ErrorKind::BadPin, "BAD PIN");
}

void ScriptInstrument::runCommand(const std::function<void()>& queue, bool allowDangerousOutput) {
    if (!instrument_) throw ScriptError(ErrorKind::General, "the connection is closed");
    const QDeadlineTimer deadline = callDeadline();
    // Commands made while the link is down are dropped: wait for it to come back first.
    waitFor([this] { return linkUp() && queueDrained(); }, deadline);
    allowDangerousOutput_ = allowDangerousOutput;
    consentRefused_ = false;
    const int interruptionsBefore = instrument_->interruptions();
    instrument_->stopFailure.clear();
    // Into the one operator log the application and the tool write, for as long as the call.
    OperatorLog log(OperatorLog::defaultPath());
    std::optional<OperatorLog::Recording> recording;
    recording.emplace(log, QStringLiteral("python"));
    queue();
    waitFor([this] { return queueDrained(); }, deadline);
    recording.reset();
    logFailure_ = log.takeFailure();
    if (consentRefused_) {
        fail(ErrorKind::NotConfirmed,
             "dangerous output not confirmed: pass allow_dangerous_output=True to start it");
    }
    interrupted_ = instrument_->interruptions() > interruptionsBefore;
    if (!instrument_->stopFailure.isEmpty())
        fail(ErrorKind::BadPin, "could not stop: " + instrument_->stopFailure);
}

void ScriptInstrument::failIfInterrupted(ErrorKind kind, const QString& message) {
    if (interrupted_) fail(kind, message);
}

void ScriptInstrument::reportLogFailure() {
    // Done, but not recorded: said as a failure of its own.
    if (const auto failure = std::exchange(logFailure_, std::nullopt))
        throw ScriptError(ErrorKind::OperatorLog, *failure);
}

QJsonObject ScriptInstrument::status() {
    runCommand(
        [this] {
            instrument_->runBatch(
                BatchKind::Identity,
                [this] {
                    instrument_->getActive();
                    instrument_->getCondition();
                },
                [this](const Batch&) {
                    logAction(*instrument_, QStringLiteral("status"), QStringLiteral("answered"));
                });
        },
        false);
    reportLogFailure();
    return jsonOutput::status(*instrument_);
}

SettingsSnapshot ScriptInstrument::download() {
    // A download cut by a lost connection was read again whole: its result stands.
    runCommand([this] { instrument_->downloadSettings(); }, false);
    reportLogFailure();
    return instrument_->getSettings();
}

void ScriptInstrument::upload(const SettingsSnapshot& snapshot, bool allowDangerousOutput,
                              bool full) {
    runCommand(
        [&] {
            if (full)
                instrument_->uploadSettings(snapshot);
            else
                instrument_->uploadChanges(snapshot);
        },
        allowDangerousOutput);
    failIfInterrupted(ErrorKind::InterruptedUpload,
                      "the link dropped during the upload: every setting was sent again, the "
                      "output was not started");
    const InStep& inStep = instrument_->inStep();
    if (inStep.state == InStep::State::InStep) return reportLogFailure();
    failDiffering(inStep);
}

void ScriptInstrument::failDiffering(const InStep& inStep) {
    QString message = "the instrument holds other settings; the output was not started";
    if (inStep.state != InStep::State::NotInStep)
        message = "settings not read back; the output was not started";
    for (const SettingDifference& d : inStep.differences) {
        message += "\n" + d.block + " " + d.key + ": " + d.screen + QStringLiteral(" \u2014 ") +
                   d.instrument;
    }
    fail(ErrorKind::SettingsDiffer, message);
}

void ScriptInstrument::run(bool allowDangerousOutput) {
    runCommand([this] { instrument_->Run(); }, allowDangerousOutput);
    failIfInterrupted(ErrorKind::LinkDropped, "the link dropped; the output was not started");
    reportLogFailure();
}

void ScriptInstrument::stop() {
    runCommand([this] { instrument_->Stop(); }, false);
    failIfInterrupted(ErrorKind::LinkDropped, "the link dropped before the stop was answered");
    reportLogFailure();
}

void ScriptInstrument::trigger(const QString& mode) {
    const std::map<QString, void (Instrument::*)()> commands = {
        {"none", &Instrument::TriggerNone},
        {"once", &Instrument::TriggerOnce},
        {"freerun", &Instrument::TriggerFreeRun},
        {"stop", &Instrument::TriggerStop},
    };
    const auto command = commands.find(mode);
    if (command == commands.end())
        throw std::invalid_argument("trigger takes one of: none, once, freerun, stop");
    runCommand([&] { (*instrument_.*command->second)(); }, false);
    reportLogFailure();
}

void ScriptInstrument::relay(const QString& position) {
    if (position != "open" && position != "close")
        throw std::invalid_argument("relay takes one of: open, close");
    runCommand(
        [&] {
            if (position == "open")
                instrument_->OpenRelay();
            else
                instrument_->CloseRelay();
        },
        false);
    reportLogFailure();
}

}  // namespace orvex::script
