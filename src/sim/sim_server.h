#pragma once

#include "core/link/line_reader.h"
#include "sim/simulated_instrument.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

namespace orvex {

// Serves one SimulatedInstrument over TCP to one client at a time; a client that connects
// while another is served waits until that one has gone. The instrument keeps its state across
// connections.
class SimServer : public QTcpServer {
    Q_OBJECT

public:
    struct Options {
        double latencyMs = 0;     // delay before each reply, fractions of a millisecond too
        int closeAt = 0;          // close the connection when this command arrives (0: never)
        int silentAt = 0;         // answer nothing from this command on (0: never)
        bool queryFirst = false;  // answer a bare "?" to the first attempt of each command
        // Close the connection when a command with this text arrives (its PIN prefix left
        // out), e.g. "ok" or "s a r"; empty: never.
        QByteArray closeOn = {};
    };

    // Replies waiting to be written beyond this stop the reading of further commands.
    static constexpr qint64 kMaxBacklog = 1024 * 1024;
    // Clients waiting for their turn beyond this wait in the system's queue instead.
    static constexpr int kMaxWaitingClients = 4;

    SimServer(SimulatedInstrument::Options instrumentOptions, Options options,
              QObject* parent = nullptr);

    SimulatedInstrument& instrument() { return instrument_; }
    const SimulatedInstrument& instrument() const { return instrument_; }
    // Non-empty lines received since the server was made, over all connections.
    int commandsReceived() const { return commands_; }
    qint64 bytesSent() const { return bytesSent_; }
    bool hasClient() const { return !client_.isNull(); }

signals:
    void clientConnected();
    void clientDisconnected();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void takeNextClient();
    void onClientDisconnected(QTcpSocket* socket);
    void closeClient();
    void forgetClient();
    void processInput();
    // Watches briefly for the next command after a reply; true once it was read in.
    bool awaitNextCommand(QTcpSocket& socket);
    void handle(const QByteArray& line);
    void sendReply(const QByteArray& bytes);
    void writeDueReplies();
    qint64 backlog() const;

    struct DelayedReply {
        qint64 due;  // nanoseconds on clock_
        QByteArray bytes;
    };

    SimulatedInstrument instrument_;
    Options options_;
    QPointer<QTcpSocket> client_;
    LineReader splitter_;
    qint64 bytesSent_ = 0;
    int commands_ = 0;
    bool processing_ = false;
    int commandsAtConnect_ = 0;  // commands_ when the client was taken
    QByteArray lastQueried_;
    std::deque<DelayedReply> delayed_;
    qint64 delayedBytes_ = 0;
    QElapsedTimer clock_;
    QTimer replyTimer_;
};

}  // namespace orvex
