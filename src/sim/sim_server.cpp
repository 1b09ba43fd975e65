#include "sim/sim_server.h"

#include <poll.h>

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <thread>

namespace orvex {

namespace {

Q_LOGGING_CATEGORY(lcSim, "orvex.sim", QtInfoMsg)

constexpr qint64 kReadChunk = 16 * 1024;
// Qt stops taking bytes from the network beyond this, so a flood is held back by TCP itself.
constexpr qint64 kReadBufferSize = 64 * 1024;
// A client that never reads its replies must not keep a closed connection alive for ever.
constexpr int kCloseGraceMs = 5000;
// An instrument's firmware watches its line all the time; a process that went to sleep after
// each reply would add the system's wake-up to every exchange, and charge it to whichever
// client takes a few microseconds to send its next command. So after a reply the server
// watches this long for the next command before it returns to the event loop.
constexpr auto kWatchAfterReply = std::chrono::microseconds(100);

}  // namespace

SimServer::SimServer(SimulatedInstrument::Options instrumentOptions, Options options,
                     QObject* parent)
    : QTcpServer(parent), instrument_(std::move(instrumentOptions)), options_(options) {
    setMaxPendingConnections(kMaxWaitingClients);
    clock_.start();
    replyTimer_.setSingleShot(true);
    replyTimer_.setTimerType(Qt::PreciseTimer);
    connect(&replyTimer_, &QTimer::timeout, this, &SimServer::writeDueReplies);
    connect(this, &QTcpServer::newConnection, this, [this] {
        if (!client_) takeNextClient();
    });
}

void SimServer::incomingConnection(qintptr socketDescriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        socket->deleteLater();
        return;
    }
    // Bounded before anything is read, also while the client waits for its turn.
    socket->setReadBufferSize(kReadBufferSize);
    addPendingConnection(socket);
}

void SimServer::takeNextClient() {
    while (hasPendingConnections()) {
        QTcpSocket* socket = nextPendingConnection();
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();
            continue;
        }
        client_ = socket;
        commandsAtConnect_ = commands_;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QIODevice::readyRead, this, &SimServer::processInput);
        connect(socket, &QIODevice::bytesWritten, this, &SimServer::processInput);
        connect(socket, &QAbstractSocket::disconnected, this,
                [this, socket] { onClientDisconnected(socket); });
        qCInfo(lcSim).noquote() << "client connected from" << socket->peerAddress().toString();
        emit clientConnected();
        processInput();  // bytes may have arrived while the client waited
        return;
    }
}

void SimServer::onClientDisconnected(QTcpSocket* socket) {
    socket->deleteLater();
    if (socket != client_) return;
    qCInfo(lcSim).noquote() << "client disconnected after" << commands_ - commandsAtConnect_
                            << "commands";
    forgetClient();
    emit clientDisconnected();
    takeNextClient();
}

void SimServer::closeClient() {
    QTcpSocket* socket = client_;
    // Cuts the server off from the socket's signals, so the old client can no longer drive
    // processInput(); the socket then lives on alone until it has closed and deletes itself.
    socket->disconnect(this);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, &QAbstractSocket::abort);
    qCInfo(lcSim).noquote() << "closing the connection at command" << commands_;
    forgetClient();
    // Bytes already handed to the socket are still sent before it closes; replies left in the
    // delay queue were dropped by forgetClient().
    socket->disconnectFromHost();
    emit clientDisconnected();
    takeNextClient();
}

void SimServer::forgetClient() {
    client_ = nullptr;
    splitter_.clear();
    delayed_.clear();
    delayedBytes_ = 0;
    replyTimer_.stop();
}

qint64 SimServer::backlog() const {
    return client_->bytesToWrite() + delayedBytes_;
}

void SimServer::processInput() {
    // Watching for the next command reads it in, which signals again: this loop takes it.
    if (processing_) return;
    processing_ = true;
    const QPointer<QTcpSocket> socket = client_;
    bool answered = false;
    while (socket && socket == client_) {
        if (backlog() > kMaxBacklog) break;  // resumed by bytesWritten
        if (std::optional<QByteArray> line = splitter_.takeLine()) {
            handle(*line);
            answered = true;
            continue;
        }
        const QByteArray chunk = socket->read(kReadChunk);
        if (!chunk.isEmpty()) {
            splitter_.append(chunk);
            continue;
        }
        if (!answered || !awaitNextCommand(*socket)) break;
        answered = false;
    }
    processing_ = false;
}

bool SimServer::awaitNextCommand(QTcpSocket& socket) {
    // Delayed replies keep their own time.
    if (options_.latencyMs > 0 || !delayed_.empty()) return false;
    pollfd watched{int(socket.socketDescriptor()), POLLIN, 0};
    if (watched.fd < 0) return false;
    const auto end = std::chrono::steady_clock::now() + kWatchAfterReply;
    do {
        if (::poll(&watched, 1, 0) != 0) return socket.waitForReadyRead(0);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void SimServer::handle(const QByteArray& line) {
    if (line.isEmpty()) return;  // the wake-up: neither counted nor answered
    ++commands_;
    qCDebug(lcSim) << "received" << line;

    // The count runs over all connections, so this happens once; the command itself gets no
    // answer.
    if (options_.closeAt > 0 && commands_ == options_.closeAt) {
        closeClient();
        return;
    }
    if (!options_.closeOn.isEmpty() && SimulatedInstrument::withoutPin(line) == options_.closeOn) {
        closeClient();
        return;
    }
    // The command is counted but does not reach the instrument, so its state stays as it was.
    if (options_.silentAt > 0 && commands_ >= options_.silentAt) return;
    // The same line sent three times in a row gets "?", the real answer, then "?" again, as the
    // clear() below starts afresh.
    if (options_.queryFirst) {
        if (line != lastQueried_) {
            lastQueried_ = line;
            sendReply(QByteArrayLiteral("?\r\n"));
            return;
        }
        lastQueried_.clear();
    }

    QByteArray reply;
    for (const QByteArray& replyLine : instrument_.handleLine(line)) {
        reply += replyLine;
        reply += "\r\n";
    }
    sendReply(reply);
}

void SimServer::sendReply(const QByteArray& bytes) {
    // One write per reply, so that its lines reach the client together.
    if (options_.latencyMs <= 0 && delayed_.empty()) {
        bytesSent_ += client_->write(bytes);
        client_->flush();
        return;
    }
    // 2.5 ms becomes 2,500,000 ns. The delay is the same for each reply, so the front of the queue
    // is the first one due.
    delayed_.push_back({clock_.nsecsElapsed() + qint64(options_.latencyMs * 1e6), bytes});
    delayedBytes_ += bytes.size();
    if (!replyTimer_.isActive()) writeDueReplies();
}

void SimServer::writeDueReplies() {
    while (client_ && !delayed_.empty()) {
        const qint64 waitNs = delayed_.front().due - clock_.nsecsElapsed();
        if (waitNs >= 1'000'000) {
            // Timers count whole milliseconds: the rest of the wait is slept when it fires.
            replyTimer_.start(int(waitNs / 1'000'000));
            return;
        }
        // Blocks the event loop, but for less than 1 ms: of a 2.5 ms delay the timer covers 2 and
        // this about 0.5.
        if (waitNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
        bytesSent_ += client_->write(delayed_.front().bytes);
        client_->flush();
        delayedBytes_ -= delayed_.front().bytes.size();
        delayed_.pop_front();
    }
}

}  // namespace orvex
