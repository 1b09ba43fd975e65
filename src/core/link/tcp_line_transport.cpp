#include "core/link/tcp_line_transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace orvex {

namespace {

// After a reply slower than the spin, this many commands are written without spinning: an
// instrument that takes its time does not cost a spin per command.
constexpr int kWritesBetweenSpinTrials = 32;

// What one spin takes in at most: a reply is a few lines; a peer that floods waits for the
// event loop and the socket's bounded buffer.
constexpr int kMaxChunksPerTake = 16;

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
    replyArrived_ = false;
    peerClosed_ = false;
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
    if (peerClosed_ || socket_->state() != QAbstractSocket::ConnectedState)
        return ReadResult::Closed;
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
    // Bare line ends (what clears the instrument's input on connecting) get no reply.
    const bool command =
        std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return c != '\r' && c != '\n'; });
    if (tuning_.spinMicros > 0 && command) awaitReply();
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
        if (::poll(&watched, 1, 0) != 0) {
            if (watched.revents & POLLIN) takeInArrived();
            // Anything else (an error, a hang-up without data) is the socket's to report.
            return;
        }
    } while (std::chrono::steady_clock::now() < end);
    writesWithoutSpin_ = kWritesBetweenSpinTrials;
}

void TcpLineTransport::takeInArrived() {
    // Bytes the socket buffered came before those still in the kernel.
    if (socket_->bytesAvailable() > 0) reader_.append(socket_->readAll());
    const int fd = int(socket_->socketDescriptor());
    char chunk[4096];
    for (int k = 0; k < kMaxChunksPerTake; ++k) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got == 0) {
            peerClosed_ = true;
            replyArrived_ = true;
            return;
        }
        // Nothing more for now, or a failure the socket reports through the event loop.
        if (got < 0) return;
        reader_.append(QByteArray(chunk, qsizetype(got)));
        replyArrived_ = true;
        if (size_t(got) < sizeof chunk) return;
    }
}

bool TcpLineTransport::takeReplyArrived() {
    return std::exchange(replyArrived_, false);
}

void TcpLineTransport::reset() {
    connecting_ = false;
    attemptTimer_.stop();
    makeSocket();
}

}  // namespace orvex
