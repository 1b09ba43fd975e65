#include "core/link/connection.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/format/dprint.h"
#include "core/link/host_lookup.h"
#include "core/link/tcp_line_transport.h"
#include "core/protocol/wire_format.h"
#include "core/util/app_clock.h"
#include "core/util/split.h"

namespace orvex {

namespace {

constexpr int kSilentPassesBeforeTimeout = 20;
constexpr int kSilentPassesBeforeDrop = 200;
constexpr int kMaxSendTries = 5;
// Exchanges whose replies the transport took in as it wrote, run in one pass at most.
constexpr int kMaxExchangesPerPass = 64;
const QByteArray kLineEnd = "\r\n";

// Replies to these commands are texts; every other value is read as a number.
bool expectsTextValue(const QString& message) {
    return message.contains("g a") || message.contains("g c") || message.contains("g r") ||
           message.contains("s a r");
}

// Menu reads and writes, whose answer is the setting's value.
bool isSettingCommand(const QString& message) {
    return message.contains("g m ") || message.contains("s m ");
}

// Reads ask again after "?"; anything else changes the instrument, and "?" means it did not.
bool isRead(const QString& message) {
    const qsizetype space = message.indexOf(' ');
    // Past the PIN prefix, where there is one.
    const QString command = space > 0 && message.at(0).isDigit() ? message.mid(space + 1) : message;
    return command.startsWith(QLatin1String("g "));
}

// An answer holds the value sent when it reads as the same number, to the wire's precision.
bool holdsValue(double answered, double sent) {
    const double scale = std::max({1.0, std::fabs(answered), std::fabs(sent)});
    return std::fabs(answered - sent) <= 1e-12 * scale;
}

}  // namespace

namespace {

// A piece of a dotted address as it prints: "0" to "255" in decimal digits. Blanks, signs and
// exponents would make the text name something else than it shows, and a leading zero is read
// as octal by the resolver ("010" is 8), so none of them is taken.
bool isAddressPiece(const QString& piece) {
    if (piece.isEmpty() || piece.size() > 3 || (piece.size() > 1 && piece[0] == '0')) return false;
    for (const QChar c : piece) {
        if (c < '0' || c > '9') return false;
    }
    return piece.toInt() <= 255;
}

bool isDottedIpv4(const QString& address) {
    const QStringList pieces = split(address, ".");
    if (pieces.size() < 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (!isAddressPiece(pieces[i])) return false;
    }
    return true;
}

bool isHostName(const QString& address) {
    constexpr qsizetype kMaxName = 253;
    constexpr qsizetype kMaxLabel = 63;
    if (address.isEmpty() || address.size() > kMaxName) return false;
    // Digits and dots alone are read as an IPv4 address by every resolver, never as a name.
    bool onlyDigitsAndDots = true;
    for (const QString& label : split(address, ".")) {
        if (label.isEmpty() || label.size() > kMaxLabel) return false;
        if (label.startsWith('-') || label.endsWith('-')) return false;
        for (QChar c : label) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            if (!letter && !digit && c != '-') return false;
            if (!digit) onlyDigitsAndDots = false;
        }
    }
    return !onlyDigitsAndDots;
}

bool isIpv6(const QString& address) {
    // The parser skips surrounding blanks; an address is taken only as it is.
    if (!address.contains(':') || address != address.trimmed()) return false;
    return isNumericIpv6(address);
}

}  // namespace

bool isValidInstrumentAddress(const QString& address) {
    return isDottedIpv4(address) || isIpv6(address) || isHostName(address);
}

Connection::Connection() : Connection(Options{}) {}

Connection::Connection(Options options)
    : address(options.address),
      port(options.port),
      transport_(options.transport ? std::move(options.transport)
                                   : std::make_unique<TcpLineTransport>()) {
    elapsedTime = appClockMs();
    passTimer_.setSingleShot(true);
    QObject::connect(&passTimer_, &QTimer::timeout, &passTimer_,
                     [this] { runPass(PassCause::Timer); });
    queuedTimer_.setSingleShot(true);
    queuedTimer_.setInterval(0);
    QObject::connect(&queuedTimer_, &QTimer::timeout, &queuedTimer_,
                     [this] { runPass(PassCause::Queued); });
    transport_->setCallbacks({
        .connected = [this] { onConnected(); },
        .connectFailed = [this] { onConnectFailed(); },
        .dataArrived = [this] { onDataArrived(); },
    });
}

Connection::~Connection() {
    transport_->setCallbacks({});
}

void Connection::sendReceive(std::optional<Endpoint> endpoint) {
    if (endpoint) {
        address = endpoint->address;
        port = endpoint->port;
    }
    if (running_) return;
    running_ = true;
    runPass(PassCause::Timer);
}

void Connection::runPass(PassCause cause) {
    if (inPass_) return;
    if (!connected) {
        if (cause != PassCause::Timer) return;
        inPass_ = true;
        connectedDuringPass_ = false;
        if (!transport_->isConnecting()) connect();
        inPass_ = false;
        armNextPass(kRetryIntervalMs);
        // A transport that connects at once gets its first pass now, as an asynchronous one does.
        if (connectedDuringPass_) {
            connectedDuringPass_ = false;
            passTimer_.stop();
            runPass(PassCause::Timer);
        }
        return;
    }

    inPass_ = true;
    // A transport that took the reply in while writing lets the next exchange follow in this
    // pass; after a few, the event loop has its turn and a queued pass goes on.
    for (int exchange = 0;; ++exchange) {
        if (commsInProgress) readReplies(exchange == 0 ? cause : PassCause::DataArrived);
        if (!writeNext()) break;
        if (!transport_->takeReplyArrived()) break;
        if (exchange + 1 == kMaxExchangesPerPass) {
            queuedTimer_.start();
            break;
        }
    }
    inPass_ = false;
    if (cause == PassCause::Timer) {
        elapsedTime = appClockMs();
        armNextPass(sendTimeout);
    }
}

bool Connection::writeNext() {
    if (connected && !commsInProgress) {
        // Lines that came while nothing was asked answer nothing.
        clearReceiveBuffer();
        if (held_) bringForwardWhatPassesHold();
    }
    if (!connected || commsInProgress || sendBuffer.empty() ||
        (held_ && !sendBuffer.front().passesHold))
        return false;
    if (numSendTries >= kMaxSendTries) {
        dropConnection();
        return false;
    }
    commsInProgress = true;
    QueuedMessage& head = sendBuffer.front();
    // A command written again must earn its echo and value anew.
    head.response.reset();
    head.value.reset();
    head.cutLine = false;
    transport_->write(head.message.toLatin1() + kLineEnd);
    return true;
}

void Connection::readReplies(PassCause cause) {
    timeout = false;
    const quint64 exchangesAtStart = completedExchanges;
    while (!sendBuffer.empty()) {
        // Once the exchange ended, what follows arrived before the next command was written: it
        // answers nothing.
        const bool answered = completedExchanges != exchangesAtStart;
        const QueuedMessage& head = sendBuffer.front();
        const bool rawValueNext =
            !answered && head.rawReplyBytes > 0 && head.response && !head.value;
        QByteArray line;
        const LineTransport::ReadResult result =
            rawValueNext ? transport_->readBytes(line, head.rawReplyBytes)
                         : transport_->readLine(line);
        switch (result) {
            case LineTransport::ReadResult::Line:
                silent_ = false;
                if (answered) {
                    ++discardedLines_;
                    dprint("Discarded a line that answers no command: " +
                           QString::fromLatin1(line));
                } else if (rawValueNext) {
                    sendBuffer.front().value = QString::fromLatin1(line);
                } else {
                    handleLine(QString::fromLatin1(line));
                }
                continue;
            case LineTransport::ReadResult::CutLine:
                silent_ = false;
                // Its start may read as a value it is not; the whole reply fails at its "*".
                if (answered)
                    ++discardedLines_;
                else
                    sendBuffer.front().cutLine = true;
                continue;
            case LineTransport::ReadResult::Closed:
                timeout = false;
                silent_ = false;
                dropConnection();
                return;
            case LineTransport::ReadResult::NoData:
                // Only the timer's passes measure silence: a pass woken by a partial line
                // says nothing about how long the instrument has been quiet.
                if (cause != PassCause::Timer) return;
                if (numReceiveTries > kSilentPassesBeforeTimeout) timeout = silent_ = true;
                ++numReceiveTries;
                if (numReceiveTries > kSilentPassesBeforeDrop) {
                    numReceiveTries = 0;
                    ++numSendTries;
                    timeout = false;
                    dropConnection();
                }
                return;
            case LineTransport::ReadResult::Failed:
                timeout = false;
                return;
        }
    }
}

void Connection::handleLine(const QString& line) {
    QueuedMessage& head = sendBuffer.front();
    if (line == "?" && !isRead(head.message)) {
        head.refused = true;
        head.refusal = line;
        endExchange();
    } else if (line == "?") {
        commsInProgress = false;
    } else if (line == "Bad Pin") {
        head.refused = true;
        head.refusal = line;
        endExchange();
    } else if (line == "*") {
        if (head.cutLine || (head.response && *head.response == head.message)) finishHead();
    } else if (line == head.message) {
        head.response = line;
    } else if (head.rawReplyBytes == 0) {
        head.value = line;
    }
    // A raw value was read as bytes after the echo; other lines of that reply, its line end
    // among them, carry nothing.
}

void Connection::finishHead() {
    const quint64 generation = generation_;
    QueuedMessage& head = sendBuffer.front();
    if (head.cutLine) {
        head.unreadable = true;
        endExchange();
        return;
    }
    std::optional<double> number;
    const bool text = head.value && expectsTextValue(head.message);
    if (head.value && !text) {
        number = parseNumber(*head.value);
        // A setting answered with "nan" or garbage: the owner counts it, the setting keeps
        // what it held.
        head.unreadable = !number && isSettingCommand(head.message);
    }
    if (head.sentValue) head.unproven = !number || !holdsValue(*number, *head.sentValue);
    if (head.listener) {
        // Copies: the listener may queue further commands.
        const Listener listener = head.listener;
        if (!head.value) {
            listener(std::monostate{});
        } else if (text) {
            listener(QString(*head.value));
        } else if (number) {
            listener(*number);
        }
    }
    // A listener that put the link away has emptied the queue already.
    if (generation != generation_ || sendBuffer.empty()) return;
    endExchange();
}

void Connection::endExchange() {
    const QueuedMessage done = std::move(sendBuffer.front());
    sendBuffer.pop_front();
    numSendTries = 0;
    numReceiveTries = 0;
    commsInProgress = false;
    ++completedExchanges;
    if (parent) parent->messageFinished(done);
    if (exchangeEnded) exchangeEnded();
}

std::vector<QueuedMessage> Connection::takeWaitingStarts(quint64 batch) {
    std::vector<QueuedMessage> taken;
    const auto first = sendBuffer.begin() + (commsInProgress ? 1 : 0);
    const auto kept =
        std::stable_partition(first, sendBuffer.end(), [batch](const QueuedMessage& queued) {
            return !queued.startsOutput || (batch != 0 && queued.batch != batch);
        });
    std::move(kept, sendBuffer.end(), std::back_inserter(taken));
    sendBuffer.erase(kept, sendBuffer.end());
    return taken;
}

size_t Connection::removeBatch(quint64 batch) {
    if (batch == 0) return 0;
    // The command being answered stays: its reply is on its way.
    const auto first = sendBuffer.begin() + (commsInProgress ? 1 : 0);
    const auto kept = std::remove_if(first, sendBuffer.end(), [batch](const QueuedMessage& queued) {
        return queued.batch == batch;
    });
    const size_t removed = size_t(sendBuffer.end() - kept);
    sendBuffer.erase(kept, sendBuffer.end());
    return removed;
}

size_t Connection::foregroundCount() const {
    size_t count = 0;
    for (const QueuedMessage& queued : sendBuffer) count += queued.background ? 0 : 1;
    return count;
}

bool Connection::isQueued(const QString& message) const {
    for (const QueuedMessage& queued : sendBuffer) {
        if (queued.message == message) return true;
    }
    return false;
}

size_t Connection::queuedWork() const {
    return size_t(std::count_if(sendBuffer.begin(), sendBuffer.end(),
                                [](const QueuedMessage& queued) { return !queued.statusPoll; }));
}

std::vector<QString> Connection::queuedLines() const {
    std::vector<QString> lines;
    lines.reserve(sendBuffer.size());
    for (const QueuedMessage& queued : sendBuffer) lines.push_back(queued.message);
    return lines;
}

void Connection::enqueue(QueuedMessage message) {
    auto at = sendBuffer.end();
    if (message.urgent) {
        at = sendBuffer.begin() + (commsInProgress ? 1 : 0);
        while (at != sendBuffer.end() && at->urgent) ++at;
    } else if (!message.background) {
        // Background commands always wait at the end, so walking back over them is short.
        const auto fixed = sendBuffer.begin() + (commsInProgress ? 1 : 0);
        while (at != fixed && std::prev(at)->background) --at;
    }
    sendBuffer.insert(at, std::move(message));
    if (running_ && connected && !commsInProgress && !queuedTimer_.isActive()) {
        queuedTimer_.start();
    }
}

void Connection::connect(std::optional<Endpoint> endpoint) {
    if (endpoint) {
        address = endpoint->address;
        port = endpoint->port;
    }
    if (!isValidInstrumentAddress(address) || port < 0 || port > 65535) return;
    transport_->connectToHost(address, quint16(port), kConnectTimeoutMs);
}

void Connection::clearReceiveBuffer() {
    if (!connected) return;
    QByteArray line;
    for (;;) {
        const LineTransport::ReadResult result = transport_->readLine(line);
        if (result != LineTransport::ReadResult::Line &&
            result != LineTransport::ReadResult::CutLine)
            break;
        ++discardedLines_;
        dprint("Discarded a line that answers no command: " + QString::fromLatin1(line));
    }
}

void Connection::setHold(bool hold) {
    held_ = hold;
    if (!hold && running_ && connected && !commsInProgress && !sendBuffer.empty() &&
        !queuedTimer_.isActive()) {
        queuedTimer_.start();
    }
}

void Connection::bringForwardWhatPassesHold() {
    const auto passing =
        std::find_if(sendBuffer.begin(), sendBuffer.end(),
                     [](const QueuedMessage& queued) { return queued.passesHold; });
    if (passing == sendBuffer.end() || passing == sendBuffer.begin()) return;
    QueuedMessage moved = std::move(*passing);
    sendBuffer.erase(passing);
    sendBuffer.push_front(std::move(moved));
}

void Connection::reconnect() {
    // Whatever answers next has not been silent yet.
    silent_ = false;
    if (!connected) return;
    dropConnection();
}

void Connection::stop() {
    running_ = false;
    passTimer_.stop();
    queuedTimer_.stop();
    connected = false;
    commsInProgress = false;
    timeout = false;
    silent_ = false;
    ++generation_;
    sendBuffer.clear();
    transport_->reset();
}

void Connection::armNextPass(int delayMs) {
    if (running_) passTimer_.start(delayMs);
}

void Connection::dropConnection() {
    const bool wasConnected = connected;
    connected = false;
    commsInProgress = false;
    transport_->reset();
    if (wasConnected && parent) parent->connectionLost();
}

void Connection::onConnected() {
    connected = true;
    commsInProgress = false;
    numSendTries = 0;
    numReceiveTries = 0;
    transport_->write(kLineEnd + kLineEnd);
    if (parent) parent->connectionMade();
    if (attemptFinished) attemptFinished(true);
    if (inPass_) {
        connectedDuringPass_ = true;
    } else if (running_) {
        passTimer_.stop();
        runPass(PassCause::Timer);
    }
}

void Connection::onConnectFailed() {
    connected = false;
    // Out of reach now, which is not the same as silent.
    silent_ = false;
    if (attemptFinished) attemptFinished(false);
}

void Connection::onDataArrived() {
    if (running_ && connected && !inPass_) runPass(PassCause::DataArrived);
}

}  // namespace orvex
