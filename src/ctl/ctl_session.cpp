#include "ctl/ctl_session.h"

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/files/saved_names.h"
#include "core/link/tcp_line_transport.h"
#include "core/model/action_log.h"
#include "core/model/timing_check.h"
#include "core/notebook/json_output.h"
#include "core/protocol/wire_format.h"
#include "ctl/ctl_describe.h"
#include "ctl/ctl_input.h"

namespace orvex {

namespace {

const QString kNotRead = "M0,F0";
const QString kNoAnswer = "Orvex Q7";

QString flagText(bool flag) {
    return flag ? "true" : "false";
}

// Why settings the instrument cannot play as drawn are not sent, or "" when they can go.
QString timingRefusal(const Instrument& settings, bool allowed) {
    const QStringList problems = problemTexts(timingProblems(settings));
    if (allowed || problems.isEmpty()) return {};
    return problems.join("\n") +
           "\nnothing sent: the settings cannot play as drawn (--allow-timing-problems sends "
           "them anyway)";
}

}  // namespace

CtlSession::CtlSession(CtlRequest request, QTextStream& out, QTextStream& err, QObject* parent)
    : QObject(parent), request_(std::move(request)), out_(out), err_(err) {
    deadline_.setSingleShot(true);
    // A coarse timer may fire up to 5% early: the deadline is what was asked, to the ms.
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, [this] { fail(CtlExit::Timeout, "timeout"); });
}

CtlSession::~CtlSession() = default;

void CtlSession::start() {
    if (phase_ != Phase::Idle) return;
    if (const auto problem = requestProblem(request_)) return fail(CtlExit::Usage, *problem);
    // The deadline covers everything, reading the file included.
    phase_ = Phase::Connecting;
    deadline_.start(int(request_.timeoutSeconds * 1000));

    if (request_.command == "upload" || request_.command == "diff") {
        // A file that is not a configuration file must not cost the instrument even a stop.
        const QString& path = request_.args.first();
        QString error;
        bool timedOut = false;
        const auto snapshot = readSettings(
            path, QDeadlineTimer(qint64(request_.timeoutSeconds * 1000), Qt::PreciseTimer), false,
            &error, &timedOut);
        if (timedOut) return fail(CtlExit::Timeout, "timeout");
        if (!snapshot) {
            return fail(
                CtlExit::NotConfigurationFile,
                "not a configuration file: " + path + (error.isEmpty() ? "" : " (" + error + ")"));
        }
        const QStringList missing = configFile::missingBlocks(*snapshot);
        if (request_.partial) {
            // Laid over what the instrument holds once it has been read.
            partial_ = *snapshot;
        } else if (request_.command == "upload" && !missing.isEmpty()) {
            // Filled from a default instrument it would reset everything the file leaves out.
            return fail(CtlExit::NotConfigurationFile,
                        "not a complete configuration file: missing " + missing.join(", "));
        }
        offline_ = std::make_unique<Instrument>();
        offline_->setMenuVals(*snapshot);
        if (request_.command == "upload" && !partial_) {
            // Beyond the envelope nothing goes, whatever the options: there is no override.
            const QString beyond = envelopeRefusal(*offline_);
            if (!beyond.isEmpty()) return fail(CtlExit::EnvelopeBreach, beyond);
            const QString refusal = timingRefusal(*offline_, request_.allowTimingProblems);
            if (!refusal.isEmpty()) return fail(CtlExit::TimingProblems, refusal);
        }
    }
    if (request_.command == "download" && !writesStandardOutput() &&
        jsonStore::pathKind(request_.args.first()) == jsonStore::PathKind::Other) {
        // A pipe, device or folder is left as it is: only a regular file is ever replaced.
        return fail(CtlExit::CannotWrite,
                    "cannot write " + request_.args.first() + ": not a regular file");
    }

    Instrument::Options options;
    options.address = request_.address;
    options.port = request_.port;
    // Nothing else waits on this thread: a quick reply is taken without sleeping for it.
    options.transport = std::make_unique<TcpLineTransport>(
        TcpLineTransport::Tuning{.spinMicros = TcpLineTransport::kScriptSpinMicros});
    instrument_ = std::make_unique<Instrument>(std::move(options));
    instrument_->localPinNumber = request_.pin;
    // Logged under the name the application gave it, where it has one.
    if (const auto name = savedInstrumentName({request_.address, request_.port}))
        instrument_->InstrumentName = *name;
    // While not connected this only sets the model, which the check compares with.
    if (request_.command == "diff") instrument_->setMenuVals(offline_->getSettings());
    instrument_->setConsentRequest([this](Instrument&, std::function<void(bool)> answer) {
        if (!request_.allowDangerousOutput) consentRefused_ = true;
        answer(request_.allowDangerousOutput);
    });
    // The waits are re-checked whenever the link reports progress, once its pass is over.
    instrument_->connection.attemptFinished = [this](bool connected) {
        if (!firstAttemptConnected_) firstAttemptConnected_ = connected;
        QMetaObject::invokeMethod(this, &CtlSession::check, Qt::QueuedConnection);
    };
    // Every wait ends with the queue empty: a wake-up per command would only cost time.
    instrument_->connection.exchangeEnded = [this] {
        if (instrument_->connection.queuedCount() == 0)
            QMetaObject::invokeMethod(this, &CtlSession::check, Qt::QueuedConnection);
    };

    // The link loop alone, without the status poll: only the command's own traffic goes out.
    instrument_->connection.sendReceive();
}

bool CtlSession::queueDrained() const {
    // A batch cut by a lost connection is sent again once the link is back.
    return instrument_->connection.isIdle() && !instrument_->batchesPending();
}

void CtlSession::check() {
    // Commands made while the link is down are dropped, so nothing is queued until it is up.
    const bool linkUp = instrument_ && instrument_->connection.connected;
    switch (phase_) {
        case Phase::Connecting:
            if (!firstAttemptConnected_) return;
            if (!*firstAttemptConnected_) {
                return fail(CtlExit::NotReachable, "instrument not reachable at " + endpointText());
            }
            phase_ = Phase::Identifying;
            [[fallthrough]];
        case Phase::Identifying:
            if (instrument_->Revision == kNotRead) return;
            if (instrument_->Revision == kNoAnswer) {
                return fail(CtlExit::NoAnswer,
                            "no revision from the instrument at " + endpointText());
            }
            if (!linkUp) return;
            if (instrument_->usesPin()) {
                instrument_->getPinNumber();
                phase_ = Phase::ReadingPin;
                return;
            }
            queueCommand();
            return;
        case Phase::ReadingPin:
            if (!queueDrained()) return;
            // A stop goes out whatever the PINs: the instrument decides, and a refusal is said.
            if (instrument_->pinMismatch() && request_.command != "stop")
                return fail(CtlExit::BadPin, "BAD PIN");
            if (!linkUp) return;
            queueCommand();
            return;
        case Phase::Working:
            if (queueDrained()) report();
            return;
        case Phase::Idle:
        case Phase::Done:
            return;
    }
}

void CtlSession::queueCommand() {
    phase_ = Phase::Working;
    Instrument& instrument = *instrument_;
    const QString& command = request_.command;
    const QString argument = request_.args.value(0);
    if (command == "status") {
        instrument.getActive();
        instrument.getCondition();
    } else if (command == "download") {
        instrument.downloadSettings();
    } else if (command == "upload" && partial_) {
        // The instrument's own settings first, so that what the file leaves out stays as is.
        instrument.runBatch(
            BatchKind::Download, [&instrument] { instrument.getMenuVals(); },
            [this](const Batch&) {
                Instrument& read = *instrument_;
                if (read.refusedCommands() > 0 || read.unreadableValues() > 0) return;
                // The file laid over what the instrument holds is what would play.
                Instrument merged;
                merged.setMenuVals(read.getSettings());
                merged.setMenuVals(*partial_);
                envelopeRefusal_ = envelopeRefusal(merged);
                if (!envelopeRefusal_.isEmpty()) return;
                timingRefusal_ = timingRefusal(merged, request_.allowTimingProblems);
                if (timingRefusal_.isEmpty()) read.uploadSettings(*partial_);
            });
    } else if (command == "upload" && request_.changed) {
        instrument.uploadChanges(offline_->getSettings());
    } else if (command == "upload") {
        // What the upload button does: stop, send every setting, read them back, and start
        // only onto what the instrument was proven to hold.
        instrument.uploadSettings(offline_->getSettings());
    } else if (command == "diff") {
        instrument.checkSettings();
    } else if (command == "run") {
        instrument.Run();
    } else if (command == "stop") {
        instrument.Stop();
    } else if (command == "trigger") {
        if (argument == "none") instrument.TriggerNone();
        if (argument == "once") instrument.TriggerOnce();
        if (argument == "freerun") instrument.TriggerFreeRun();
        if (argument == "stop") instrument.TriggerStop();
    } else if (command == "relay") {
        if (argument == "open") instrument.OpenRelay();
        if (argument == "close") instrument.CloseRelay();
    }
    // Nothing may have been queued at all (a link that just dropped): look again at once.
    QMetaObject::invokeMethod(this, &CtlSession::check, Qt::QueuedConnection);
}

void CtlSession::report() {
    if (!envelopeRefusal_.isEmpty()) return fail(CtlExit::EnvelopeBreach, envelopeRefusal_);
    if (!timingRefusal_.isEmpty()) return fail(CtlExit::TimingProblems, timingRefusal_);
    if (consentRefused_) {
        return fail(CtlExit::NotConfirmed,
                    "dangerous output not confirmed: pass --allow-dangerous-output to start it");
    }
    const bool upload = request_.command == "upload";
    if (instrument_->interruptions() > 0) {
        QString what = "the link dropped; the output was not started";
        if (upload) {
            what =
                "the link dropped during the upload: every setting was sent again, the "
                "output was not started";
        } else if (request_.command == "download") {
            what = "the link dropped during the download: every setting was read again";
        } else if (request_.command != "run") {
            what = "the link dropped before the instrument answered";
        }
        if (upload) printDifferences();
        if (request_.command == "download" && !writeDownload()) return;
        return fail(CtlExit::LinkDropped, what);
    }
    if (const QString& failure = instrument_->stopFailure; !failure.isEmpty()) {
        if (request_.command == "stop") return fail(CtlExit::BadPin, "could not stop: " + failure);
        return fail(CtlExit::BadPin, (failure == "BAD PIN" ? "BAD PIN: the instrument refused"
                                                           : "the instrument refused") +
                                         QString(" the stop; no setting was sent"));
    }
    // A refused or unreadable answer left a setting unread or unsent: nothing is written.
    if (const int refused = instrument_->refusedCommands(); refused > 0) {
        return fail(CtlExit::BadPin,
                    QString("BAD PIN: the instrument refused %1 commands").arg(refused));
    }
    if (const int questioned = instrument_->questionedCommands(); questioned > 0) {
        return fail(CtlExit::BadPin,
                    QString("the instrument did not take %1 commands (\"?\"); the output was "
                            "not started")
                        .arg(questioned));
    }
    if (const int unreadable = instrument_->unreadableValues(); unreadable > 0) {
        return fail(
            CtlExit::Unreadable,
            QString("the instrument answered %1 values that cannot be read").arg(unreadable));
    }
    if (upload || request_.command == "diff") {
        if (instrument_->inStep().state != InStep::State::InStep) {
            printDifferences();
            if (!upload) return finish(CtlExit::SettingsDiffer);
            return fail(CtlExit::SettingsDiffer,
                        instrument_->inStep().state == InStep::State::NotInStep
                            ? "the instrument holds other settings; the output was not started"
                            : "settings not read back; the output was not started");
        }
    }
    if (request_.json && request_.command == "diff") {
        printDifferences();
    } else if (request_.command == "status") {
        logAction(*instrument_, QStringLiteral("status"), QStringLiteral("answered"));
        printStatus();
    } else if (request_.command == "download") {
        if (!writeDownload()) return;
    } else if (upload || request_.command == "run") {
        // Said only once the instrument has answered the start itself.
        const QString done = upload ? "uploaded and verified; " : QString();
        out_ << done << (instrument_->running ? "output started" : "output not started") << "\n";
    } else if (request_.command == "stop") {
        out_ << "output stopped\n";
    }
    finish(CtlExit::Ok);
}

bool CtlSession::writeDownload() {
    const SettingsSnapshot snapshot = instrument_->getSettings();
    const QByteArray file = request_.json ? jsonOutput::line(withAddress(snapshot.toJson()))
                                          : configFile::encode(snapshot);
    if (writesStandardOutput()) {
        out_ << QString::fromUtf8(file);
        out_.flush();
        if (out_.status() != QTextStream::Ok) {
            fail(CtlExit::CannotWrite, "cannot write standard output");
            return false;
        }
    } else if (const auto written = jsonStore::writeFileWhole(request_.args.first(), file);
               !written) {
        fail(CtlExit::CannotWrite, "cannot write " + request_.args.first() + ": " + written.error);
        return false;
    }
    return true;
}

void CtlSession::printDifferences() {
    const InStep& inStep = instrument_->inStep();
    if (request_.json) {
        out_ << QString::fromUtf8(jsonOutput::line(withAddress(jsonOutput::differences(inStep))));
        return;
    }
    if (inStep.state != InStep::State::NotInStep) {
        if (inStep.state != InStep::State::InStep) out_ << "settings not read back\n";
        return;
    }
    for (const SettingDifference& d : inStep.differences) {
        out_ << d.block << " " << d.key << ": " << d.screen << QStringLiteral(" \u2014 ")
             << d.instrument << "\n";
    }
}

void CtlSession::printStatus() {
    if (request_.json) {
        out_ << QString::fromUtf8(jsonOutput::line(withAddress(jsonOutput::status(*instrument_))));
        return;
    }
    const Instrument& instrument = *instrument_;
    const QJsonValue& serial = instrument.SerialNumber;
    const ConditionFlags& flags = instrument.condition;
    out_ << "revision: " << instrument.Revision << "\n"
         << "serial: "
         << (serial.isDouble() ? formatWireNumber(serial.toDouble()) : serial.toString()) << "\n"
         << "active: " << instrument.Active << "\n"
         << "Vmon: " << flagText(flags.Vmon) << "\n"
         << "Imon: " << flagText(flags.Imon) << "\n"
         << "FPGAgen: " << flagText(flags.FPGAgen) << "\n"
         << "FPGArun: " << flagText(flags.FPGArun) << "\n"
         << "Enable: " << flagText(flags.Enable) << "\n"
         << "FrontPanelFreeRun: " << flagText(flags.FrontPanelFreeRun) << "\n"
         << "RelayClosed: " << flagText(flags.RelayClosed) << "\n"
         << "FrontPanelChanged: " << flagText(flags.FrontPanelChanged) << "\n";
}

void CtlSession::fail(CtlExit code, const QString& message) {
    if (phase_ == Phase::Done) return;
    err_ << message << "\n";
    finish(code);
}

void CtlSession::finish(CtlExit code) {
    if (phase_ == Phase::Done) return;
    phase_ = Phase::Done;
    deadline_.stop();
    out_.flush();
    err_.flush();
    if (instrument_) instrument_->stopComms();
    QMetaObject::invokeMethod(
        this, [this, code] { emit finished(int(code)); }, Qt::QueuedConnection);
}

bool CtlSession::writesStandardOutput() const {
    return request_.args.isEmpty() || isStandardStream(request_.args.first());
}

QJsonObject CtlSession::withAddress(QJsonObject object) const {
    // Several instruments' objects are told apart by it, one a line.
    object.insert("address", endpointText());
    return object;
}

QString CtlSession::endpointText() const {
    return request_.address + ":" + QString::number(request_.port);
}

}  // namespace orvex
