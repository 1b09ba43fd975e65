#include "core/link/tcp_line_transport.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace orvex {

namespace {

// After a reply slower than the spin, this many commands are written without spinning: an
// instrument that takes its time does not cost a spin per command.
constexpr int kWritesBetweenSpinTrials = 32;

// What one wake-up or one spin takes in at most: a reply is a few lines, and a peer that floods
// is read a piece at a time between the event loop's other work (the reader keeps the newest
// lines within its own bound).
constexpr int kMaxChunksPerTake = 16;
constexpr size_t kChunkBytes = 4096;

// How often a host name lookup under way is looked at.
constexpr int kLookupPollMs = 5;

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

TcpLineTransport::TcpLineTransport(Tuning tuning) : tuning_(tuning) {
    attemptTimer_.setSingleShot(true);
    connect(&attemptTimer_, &QTimer::timeout, this, &TcpLineTransport::onAttemptFailed);
    lookupTimer_.setInterval(kLookupPollMs);
    connect(&lookupTimer_, &QTimer::timeout, this, &TcpLineTransport::checkLookup);
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    connect(&readNotifier_, &QSocketNotifier::activated, this, &TcpLineTransport::onReadable);
    connect(&writeNotifier_, &QSocketNotifier::activated, this, &TcpLineTransport::onWritable);
}

TcpLineTransport::~TcpLineTransport() {
    closeSocket();
}

void TcpLineTransport::closeSocket() {
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    connected_ = false;
    ended_ = false;
    replyArrived_ = false;
    attemptTimer_.stop();
    lookupTimer_.stop();
    lookup_.reset();
    addresses_.clear();
    unsent_.clear();
    reader_.clear();
}

void TcpLineTransport::connectToHost(const QString& address, quint16 port, int timeoutMs) {
    if (connecting_) return;
    closeSocket();
    connecting_ = true;
    attemptTimer_.start(timeoutMs);
    addresses_ = numericAddresses(address, port);
    if (!addresses_.empty()) {
        tryNextAddress();
        return;
    }
    lookup_ = std::make_unique<HostLookup>(address, port);
    lookupTimer_.start();
}

bool TcpLineTransport::isConnecting() const {
    return connecting_;
}

void TcpLineTransport::checkLookup() {
    if (!lookup_) return;
    std::optional<std::vector<SocketAddress>> found = lookup_->result();
    if (!found) return;
    lookupTimer_.stop();
    lookup_.reset();
    addresses_ = std::move(*found);
    tryNextAddress();
}

void TcpLineTransport::tryNextAddress() {
    while (!addresses_.empty()) {
        const SocketAddress address = addresses_.front();
        addresses_.erase(addresses_.begin());
        const int fd = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) ==
                0 ||
            errno == EINPROGRESS) {
            // Even a connection made at once is reported from the event loop, as every other.
            fd_ = fd;
            writeNotifier_.setSocket(fd_);
            writeNotifier_.setEnabled(true);
            return;
        }
        ::close(fd);
    }
    // Nothing left to try: the attempt fails from the event loop, not from inside the call.
    attemptTimer_.start(0);
}

void TcpLineTransport::onWritable() {
    if (connected_) {
        flushUnsent();
        return;
    }
    writeNotifier_.setEnabled(false);
    if (!connecting_ || fd_ < 0) return;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        ::close(fd_);
        fd_ = -1;
        tryNextAddress();
        return;
    }
    connecting_ = false;
    connected_ = true;
    attemptTimer_.stop();
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    readNotifier_.setSocket(fd_);
    readNotifier_.setEnabled(true);
    if (callbacks_.connected) callbacks_.connected();
}

void TcpLineTransport::onAttemptFailed() {
    if (!connecting_) return;
    closeSocket();
    if (callbacks_.connectFailed) callbacks_.connectFailed();
}

void TcpLineTransport::onReadable() {
    takeIn();
    if (callbacks_.dataArrived) callbacks_.dataArrived();
}

bool TcpLineTransport::takeIn() {
    if (fd_ < 0 || ended_) return false;
    char chunk[kChunkBytes];
    bool took = false;
    for (int k = 0; k < kMaxChunksPerTake; ++k) {
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            reader_.append(QByteArray(chunk, qsizetype(got)));
            took = true;
            if (size_t(got) < sizeof chunk) return true;
            continue;
        }
        if (got < 0 && wouldBlock(errno)) return took;
        // Closed by the peer, or failed: what was read stays readable, then the stream ends.
        endStream();
        return true;
    }
    return took;
}

void TcpLineTransport::endStream() {
    ended_ = true;
    // The end stays readable for ever: watching it would wake the loop without pause.
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    unsent_.clear();
}

template <typename Take>
LineTransport::ReadResult TcpLineTransport::read(QByteArray& into, Take take) {
    if (auto next = take()) {
        into = std::move(*next);
        return ReadResult::Line;
    }
    if (ended_ || !connected_) return ReadResult::Closed;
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
    replyArrived_ = false;
    if (!connected_ || ended_ || bytes.isEmpty()) return;
    if (!unsent_.isEmpty()) {
        unsent_ += bytes;
        return;
    }
    const ssize_t done =
        ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (done < 0 && !wouldBlock(errno)) {
        // Reported as a close, from the event loop, as a socket reports a failed write.
        endStream();
        QTimer::singleShot(0, this, [this] {
            if (callbacks_.dataArrived) callbacks_.dataArrived();
        });
        return;
    }
    const qsizetype sent = done > 0 ? qsizetype(done) : 0;
    if (sent < bytes.size()) {
        unsent_ = bytes.mid(sent);
        writeNotifier_.setEnabled(true);
        return;
    }
    // Bare line ends (what clears the instrument's input on connecting) get no reply.
    const bool command =
        std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return c != '\r' && c != '\n'; });
    if (tuning_.spinMicros > 0 && command) awaitReply();
}

void TcpLineTransport::flushUnsent() {
    while (!unsent_.isEmpty()) {
        const ssize_t done =
            ::send(fd_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done < 0 && wouldBlock(errno)) return;
        if (done <= 0) {
            endStream();
            if (callbacks_.dataArrived) callbacks_.dataArrived();
            return;
        }
        unsent_.remove(0, qsizetype(done));
    }
    writeNotifier_.setEnabled(false);
}

void TcpLineTransport::awaitReply() {
    if (writesWithoutSpin_ > 0) {
        --writesWithoutSpin_;
        return;
    }
    // Reading is watching: a reply, a close or a failure is taken in at once, then read by
    // the caller.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::microseconds(tuning_.spinMicros);
    do {
        if (takeIn()) {
            replyArrived_ = true;
            return;
        }
    } while (std::chrono::steady_clock::now() < end);
    writesWithoutSpin_ = kWritesBetweenSpinTrials;
}

bool TcpLineTransport::takeReplyArrived() {
    return std::exchange(replyArrived_, false);
}

void TcpLineTransport::reset() {
    closeSocket();
}

}  // namespace orvex
