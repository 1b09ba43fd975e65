// The floor of every link comparison: a bare client on a non-blocking socket that writes one
// command, polls for its reply without ever sleeping, and writes the next.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace orvex::bench {

class RawClient {
public:
    RawClient() = default;
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connect(int port) {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<unsigned short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close();
            return false;
        }
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        pending_.clear();
        return true;
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Each line (without its line end) and its reply, up to the line "*", in turn; false when
    // the peer closed, failed or was silent for `silenceMs`.
    bool exchange(const std::vector<std::string>& lines, int silenceMs = 10000) {
        for (const std::string& command : lines) {
            const std::string line = command + "\r\n";
            if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
                return false;
            if (!awaitReply(silenceMs)) return false;
        }
        return true;
    }

private:
    bool awaitReply(int silenceMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(silenceMs);
        char buffer[4096];
        for (;;) {
            // The echo comes first, so the closing "*" always follows a line end.
            if (const size_t end = pending_.find("\n*\r\n"); end != std::string::npos) {
                pending_.erase(0, end + 4);
                return true;
            }
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                pending_.append(buffer, size_t(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return false;
            } else if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
        }
    }

    int fd_ = -1;
    std::string pending_;
};

}  // namespace orvex::bench
