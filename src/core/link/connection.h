#pragma once

#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/link/endpoint.h"
#include "core/link/line_transport.h"
#include "core/link/queued_message.h"

namespace orvex {

// What the link tells its owner and asks of it.
class ConnectionOwner {
public:
    virtual ~ConnectionOwner() = default;
    virtual void getSerialNumber() = 0;
    virtual void getRevision() = 0;
    // After each successful connect; by default the serial number and revision are read.
    virtual void connectionMade() {
        getSerialNumber();
        getRevision();
    }
    // The connection dropped; the queue is kept.
    virtual void connectionLost() {}
    // A command left the queue: its reply completed or was refused.
    virtual void messageFinished(const QueuedMessage&) {}
};

// The line link to one instrument: a queue of commands written one at a time, replies matched
// by echo, value lines and "*", silence detection and reconnection. Passes run on a timer
// (15 ms connected, 2000 ms while connecting) and also as soon as data arrives.
class Connection {
public:
    static constexpr int kConnectTimeoutMs = 100;
    static constexpr int kRetryIntervalMs = 2000;

    struct Options {
        QString address = "127.0.0.1";
        int port = 23;
        std::unique_ptr<LineTransport> transport;  // a TCP socket when not given
    };

    Connection();
    explicit Connection(Options options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString address;
    int port = 23;
    int sendTimeout = 15;
    bool connected = false;
    bool timeout = false;
    ConnectionOwner* parent = nullptr;
    // Told the outcome of every connection attempt, for callers that wait on it.
    std::function<void(bool connected)> attemptFinished;
    // Told each time a command leaves the queue (its reply completed or was refused), which
    // finishedExchanges() counts; progress displays measure batches of commands with it.
    std::function<void()> exchangeEnded;

    // Only the timer's passes measure silence and re-arm the loop.
    enum class PassCause { Timer, DataArrived, Queued };

    // Starts the loop that then re-arms itself until stop().
    void sendReceive(std::optional<Endpoint> endpoint = std::nullopt);
    // One pass of the loop; a pass caused by arriving data does not count towards silence and
    // does not re-arm the timer.
    void runPass(PassCause cause = PassCause::Timer);
    // Appends a command; an idle link writes it as soon as the caller returns to the event
    // loop instead of at its next timer pass. Background commands queue at the end; any other
    // goes ahead of the background commands that wait, never ahead of the one being answered.
    // An urgent command goes ahead of every waiting one but other urgent ones.
    void enqueue(QueuedMessage message);
    // Takes the waiting starts out of the queue and returns them.
    std::vector<QueuedMessage> takeWaitingStarts(quint64 batch = 0);
    // Takes the waiting commands of a batch out of the queue; returns how many.
    size_t removeBatch(quint64 batch);
    void connect(std::optional<Endpoint> endpoint = std::nullopt);
    void clearReceiveBuffer();
    void reconnect();
    // While held, only a command that passes the hold is written (the confirmation of a start,
    // a stop); the rest wait in their order.
    void setHold(bool hold);
    bool isHeld() const { return held_; }
    // Ends the loop and closes the connection, for an instrument that is put away.
    void stop();

    bool isRunning() const { return running_; }
    // Delay of the armed pass in ms, or -1 when none is armed.
    int nextPassDelayMs() const { return passTimer_.isActive() ? passTimer_.interval() : -1; }
    LineTransport& transport() { return *transport_; }

    // Nothing waits and nothing is outstanding.
    bool isIdle() const { return sendBuffer.empty() && !commsInProgress; }
    // The head command has been written and its reply is not complete.
    bool isExchanging() const { return commsInProgress; }
    size_t queuedCount() const { return sendBuffer.size(); }
    // Queued commands, the one being answered included, that are not status reads.
    size_t queuedWork() const;
    // Waiting commands that are not background reads.
    size_t foregroundCount() const;
    // Commands that left the queue since creation, answered or refused.
    quint64 finishedExchanges() const { return completedExchanges; }
    // The command written next (or being answered), or null when the queue is empty.
    const QueuedMessage* head() const { return sendBuffer.empty() ? nullptr : &sendBuffer.front(); }
    // The command queued last, or null when the queue is empty.
    const QueuedMessage* last() const { return sendBuffer.empty() ? nullptr : &sendBuffer.back(); }
    bool isQueued(const QString& message) const;
    // The command lines in queue order.
    std::vector<QString> queuedLines() const;
    // The instrument went silent (timeout) and has sent nothing since. Unlike timeout this
    // holds through the drop and the reconnect that the silence causes, so that a silent
    // instrument never looks answering in between; a line from it, a closed connection, a
    // failed attempt, reconnect() or stop() ends it.
    bool isSilent() const { return silent_; }
    // Exchanges given up for silence, and silent passes, since the last connect or reply.
    int givenUpExchanges() const { return numSendTries; }
    int silentPasses() const { return numReceiveTries; }
    // Lines that answered no command written (they came while nothing was asked, or before the
    // command was written), since creation.
    quint64 discardedLines() const { return discardedLines_; }

private:
    friend struct ConnectionProbe;  // lets the link tests set counters no public path reaches

    void armNextPass(int delayMs);
    void dropConnection();
    void readReplies(PassCause cause);
    // Writes the head of the queue when it may go now; false when nothing was written.
    bool writeNext();
    void handleLine(const QString& line);
    void finishHead();
    // The head leaves the queue: its reply completed or was refused.
    void endExchange();
    void onConnected();
    void onConnectFailed();
    void onDataArrived();
    void bringForwardWhatPassesHold();

    std::deque<QueuedMessage> sendBuffer;
    bool commsInProgress = false;
    int numSendTries = 0;
    int numReceiveTries = 0;
    qint64 elapsedTime = 0;
    quint64 completedExchanges = 0;
    quint64 discardedLines_ = 0;
    bool held_ = false;
    bool silent_ = false;

    std::unique_ptr<LineTransport> transport_;
    QTimer passTimer_;
    QTimer queuedTimer_;
    bool running_ = false;
    bool inPass_ = false;
    bool connectedDuringPass_ = false;
    quint64 generation_ = 0;  // counts stop(), which empties the queue
};

// Where the link may connect: an IPv4 address (four dot-separated pieces, each a decimal number
// from 0 to 255 as it prints, without blanks or leading zeros; pieces after the fourth are
// ignored), an IPv6 address without surrounding blanks, or a host name of letters, digits, "-"
// and "." (labels of 1 to 63 characters that neither start nor end with "-").
bool isValidInstrumentAddress(const QString& address);

}  // namespace orvex
