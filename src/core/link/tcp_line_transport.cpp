#include "core/link/tcp_line_transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <chrono>

namespace orvex {

namespace {

// After a reply slower than the spin, this many commands are written without spinning: an
// instrument that takes its time does not cost a spin per command.
constexpr int kWritesBetweenSpinTrials = 32;

}  // namespace

TcpLineTransport::TcpLineTransport(Tuning tuning) : tuning_(tuning) {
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
    // A command fits the kernel's buffer whole: sent straight away, it spares the socket's
    // own buffer and the switching of its write notifier on and off for every command.
    qsizetype sent = 0;
    const qintptr fd = socket_->socketDescriptor();
    if (socket_->bytesToWrite() == 0 && fd >= 0) {
        const ssize_t done =
            ::send(int(fd), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done > 0) sent = done;
    }
    if (sent < bytes.size()) {
        // Whatever did not go (or why) is the socket's to send and to report.
        socket_->write(bytes.constData() + sent, bytes.size() - sent);
        socket_->flush();
        return;
    }
    if (tuning_.spinMicros > 0) awaitReply();
}

void TcpLineTransport::awaitReply() {
    if (writesWithoutSpin_ > 0) {
        --writesWithoutSpin_;
        return;
    }
    pollfd watched{int(socket_->socketDescriptor()), POLLIN, 0};
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::microseconds(tuning_.spinMicros);
    do {
        // Readable (or closed): the event loop finds it at once, without sleeping.
        if (::poll(&watched, 1, 0) != 0) return;
    } while (std::chrono::steady_clock::now() < end);
    writesWithoutSpin_ = kWritesBetweenSpinTrials;
}

void TcpLineTransport::reset() {
    connecting_ = false;
    attemptTimer_.stop();
    makeSocket();
}

}  // namespace orvex
