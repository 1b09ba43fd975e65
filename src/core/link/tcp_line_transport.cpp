#include "core/link/tcp_line_transport.h"

namespace orvex {

TcpLineTransport::TcpLineTransport() {
    attemptTimer_.setSingleShot(true);
    connect(&attemptTimer_, &QTimer::timeout, this, &TcpLineTransport::onAttemptFailed);
    makeSocket();
}

TcpLineTransport::~TcpLineTransport() {
    if (socket_) socket_->disconnect(this);
}

void TcpLineTransport::makeSocket() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        // The socket may be inside one of its own signals: let the event loop delete it.
        socket_.release()->deleteLater();
    }
    socket_ = std::make_unique<QTcpSocket>();
    // Unread data stays in the kernel once this fills, so a flooding peer is throttled.
    socket_->setReadBufferSize(256 * 1024);
    reader_.clear();
    connect(socket_.get(), &QTcpSocket::connected, this, &TcpLineTransport::onConnected);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, [this] {
        if (connecting_)
            onAttemptFailed();
        else if (callbacks_.dataArrived)
            callbacks_.dataArrived();
    });
    connect(socket_.get(), &QTcpSocket::readyRead, this, [this] {
        if (callbacks_.dataArrived) callbacks_.dataArrived();
    });
    connect(socket_.get(), &QTcpSocket::disconnected, this, [this] {
        if (callbacks_.dataArrived) callbacks_.dataArrived();
    });
}

void TcpLineTransport::connectToHost(const QString& address, quint16 port, int timeoutMs) {
    if (connecting_) return;
    if (socket_->state() != QAbstractSocket::UnconnectedState) makeSocket();
    connecting_ = true;
    attemptTimer_.start(timeoutMs);
    // A host name is looked up without blocking; the attempt timer bounds the lookup too.
    socket_->connectToHost(address, port);
}

bool TcpLineTransport::isConnecting() const {
    return connecting_;
}

void TcpLineTransport::onConnected() {
    if (!connecting_) return;
    connecting_ = false;
    attemptTimer_.stop();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (callbacks_.connected) callbacks_.connected();
}

void TcpLineTransport::onAttemptFailed() {
    if (!connecting_) return;
    connecting_ = false;
    attemptTimer_.stop();
    makeSocket();
    if (callbacks_.connectFailed) callbacks_.connectFailed();
}

template <typename Take>
LineTransport::ReadResult TcpLineTransport::read(QByteArray& into, Take take) {
    if (auto next = take()) {
        into = std::move(*next);
        return ReadResult::Line;
    }
    if (socket_->bytesAvailable() > 0) {
        reader_.append(socket_->readAll());
        if (auto next = take()) {
            into = std::move(*next);
            return ReadResult::Line;
        }
    }
    if (socket_->state() != QAbstractSocket::ConnectedState) return ReadResult::Closed;
    return ReadResult::NoData;
}

LineTransport::ReadResult TcpLineTransport::readLine(QByteArray& line) {
    bool cut = false;
    const ReadResult result = read(line, [this, &cut] { return reader_.takeLine(&cut); });
    return result == ReadResult::Line && cut ? ReadResult::CutLine : result;
}

LineTransport::ReadResult TcpLineTransport::readBytes(QByteArray& bytes, qsizetype count) {
    return read(bytes, [this, count] { return reader_.takeBytes(count); });
}

void TcpLineTransport::write(const QByteArray& bytes) {
    if (socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(bytes);
    // Out now rather than on the next turn of the event loop: one exchange, one round trip.
    socket_->flush();
}

void TcpLineTransport::reset() {
    connecting_ = false;
    attemptTimer_.stop();
    makeSocket();
}

}  // namespace orvex
