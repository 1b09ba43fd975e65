/*
 * Drives a TcpLineTransport over real loopback sockets and checks when a reply becomes readable
 * and how the end of a connection is told. AnsweringPeer works on a thread of its own, so its
 * replies can arrive while the test thread is still inside write(). connectTo() runs the event
 * loop until the link is up; linesUntilNoData() then drains the transport without running that
 * loop. With kWatching the reply is expected by the time write() returns, while the default tuning
 * leaves it to the event loop. The failure tests need no peer and count callbacks instead.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <string>
#include <thread>

#include "core/link/tcp_line_transport.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// An instrument on its own thread that answers every command at once (echo, value, "*") and
// hangs up after `commandsBeforeClose` of them, so that its replies arrive while the transport
// watches for them.
class AnsweringPeer {
public:
    // The default of -1 means no hang-up: serve() compares it with a count that is at least 1.
    explicit AnsweringPeer(int commandsBeforeClose = -1) : closeAfter_(commandsBeforeClose) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port lets bind() pick a free one, which getsockname() reads back below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, since serve() uses the listener and closeAfter_. The socket already
        // listens, so a client can connect before the thread reaches accept().
        thread_ = std::thread([this] { serve(); });
    }
    // The thread may be blocked in accept() or recv(), so the sockets are shut down before the
    // join, which would otherwise wait on it.
    ~AnsweringPeer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // serve() swaps in -1 when it closes the client, so a descriptor number already given back
        // is not shut down here.
        if (const int client = client_.exchange(-1); client >= 0) ::shutdown(client, SHUT_RDWR);
        thread_.join();
    }
    quint16 port() const { return port_; }

private:
    void serve() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        client_ = client;
        std::string pending;
        char chunk[256];
        int answered = 0;
        for (;;) {
            // TCP keeps no line bounds: one recv() may bring half a command or several. What has
            // no "\r\n" yet stays in `pending` for the next round.
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            pending.append(chunk, size_t(got));
            for (size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 2);
                // An empty line gets no reply and does not count towards closeAfter_.
                if (command.empty()) continue;
                // A first command "g r" gives "g r\r\n1\r\n*\r\n". The number counts the commands
                // answered, which lets a test tell one reply from the next.
                const std::string reply =
                    command + "\r\n" + std::to_string(++answered) + "\r\n*\r\n";
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                if (answered == closeAfter_) {
                    ::close(client_.exchange(-1));
                    return;
                }
            }
        }
        if (const int left = client_.exchange(-1); left >= 0) ::close(left);
    }

    int listener_ = -1;
    std::atomic<int> client_{-1};
    quint16 port_ = 0;
    int closeAfter_;
    std::thread thread_;
};

// A spin long enough that only a peer stalled for seconds outlasts it: the spin ends as soon
// as the reply is there, so a test waits no longer than the reply takes.
constexpr TcpLineTransport::Tuning kWatching{.spinMicros = 5'000'000};

void connectTo(TcpLineTransport& transport, const AnsweringPeer& peer) {
    bool connected = false;
    LineTransport::Callbacks callbacks;
    callbacks.connected = [&connected] { connected = true; };
    transport.setCallbacks(callbacks);
    transport.connectToHost("127.0.0.1", peer.port(), 5000);
    ASSERT_TRUE(test::waitUntil([&] { return connected; }));
    // The callback holds a reference to the local `connected`, so it must be gone before this
    // function returns.
    transport.setCallbacks({});
}

// Stops at the first result that is not a line. `last` receives that result, which tells an open
// connection with nothing to read (NoData) from an ended one (Closed).
std::vector<QByteArray> linesUntilNoData(TcpLineTransport& transport,
                                         LineTransport::ReadResult* last = nullptr) {
    std::vector<QByteArray> lines;
    QByteArray line;
    LineTransport::ReadResult result;
    while ((result = transport.readLine(line)) == LineTransport::ReadResult::Line)
        lines.push_back(line);
    if (last) *last = result;
    return lines;
}

TEST(TcpLineTransportTest, AWatchingTransportTakesTheReplyInBeforeWriteReturns) {
    AnsweringPeer peer;
    TcpLineTransport transport(kWatching);
    connectTo(transport, peer);
    for (const char* command : {"g m 7 1", "g m 7 2"}) {
        transport.write(QByteArray(command) + "\r\n");
        EXPECT_TRUE(transport.takeReplyArrived()) << command;
        // Taking the flag clears it, so the second command's check cannot pass on the first one's
        // reply.
        EXPECT_FALSE(transport.takeReplyArrived()) << "said once per reply";
    }
    // Both replies in order, read without the event loop running in between.
    EXPECT_EQ(linesUntilNoData(transport),
              (std::vector<QByteArray>{"g m 7 1", "1", "*", "g m 7 2", "2", "*"}));
}

TEST(TcpLineTransportTest, BareLineEndsAreNotWatchedForAReply) {
    AnsweringPeer peer;
    TcpLineTransport transport(kWatching);
    connectTo(transport, peer);
    // The peer answers neither of these two empty lines, so a transport that watched after them
    // would spin for nothing.
    transport.write("\r\n\r\n");
    EXPECT_FALSE(transport.takeReplyArrived());
}

TEST(TcpLineTransportTest, AHangUpSeenWhileWatchingReadsAsClosedAfterTheLastReply) {
    AnsweringPeer peer(/*commandsBeforeClose=*/1);
    TcpLineTransport transport(kWatching);
    connectTo(transport, peer);
    transport.write("g r\r\n");
    // The reply and the hang-up may come in one piece or two.
    ASSERT_TRUE(transport.takeReplyArrived());
    LineTransport::ReadResult last{};
    std::vector<QByteArray> lines = linesUntilNoData(transport, &last);
    // NoData here means that the reply was taken in but the hang-up was not, so the event loop has
    // to run until it shows. If Closed was already read, there is nothing to wait for.
    if (last == LineTransport::ReadResult::NoData) {
        EXPECT_TRUE(test::waitUntil([&] {
            const std::vector<QByteArray> more = linesUntilNoData(transport, &last);
            // Each drain returns only lines not read before, so they are appended to keep the
            // whole reply in order.
            lines.insert(lines.end(), more.begin(), more.end());
            return last == LineTransport::ReadResult::Closed;
        }));
    }
    EXPECT_EQ(lines, (std::vector<QByteArray>{"g r", "1", "*"}));
    EXPECT_EQ(last, LineTransport::ReadResult::Closed);
}

TEST(TcpLineTransportTest, AHostNameIsLookedUpAwayFromTheEventLoopAndConnected) {
    AnsweringPeer peer;
    TcpLineTransport transport(kWatching);
    bool connected = false;
    LineTransport::Callbacks callbacks;
    callbacks.connected = [&connected] { connected = true; };
    transport.setCallbacks(callbacks);
    transport.connectToHost("localhost", peer.port(), 5000);
    // Still connecting when the call returns: the name lookup has not been waited for.
    EXPECT_TRUE(transport.isConnecting());
    ASSERT_TRUE(test::waitUntil([&] { return connected; }));
    transport.write("g r\r\n");
    ASSERT_TRUE(transport.takeReplyArrived());
    EXPECT_EQ(linesUntilNoData(transport).front(), "g r");
}

// Each way an attempt fails is reported once, from the event loop, never from inside the call.
struct FailedAttempt {
    // Becomes the last part of the test's name, so it may hold no spaces or punctuation.
    const char* name;
    QString address;
    bool closedPort;
};

class TcpLineTransportFailureTest : public ::testing::TestWithParam<FailedAttempt> {};

TEST_P(TcpLineTransportFailureTest, IsReportedOnceFromTheEventLoop) {
    // Used as it is only for the name that does not exist: the lookup fails before a port matters.
    quint16 port = 9;
    if (GetParam().closedPort) {
        // A port that was free a moment ago: nothing listens there.
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        ::close(probe);
    }
    TcpLineTransport transport;
    int failures = 0, connections = 0;
    LineTransport::Callbacks callbacks;
    callbacks.connected = [&connections] { ++connections; };
    callbacks.connectFailed = [&failures] { ++failures; };
    transport.setCallbacks(callbacks);
    transport.connectToHost(GetParam().address, port, 3000);
    // The event loop has not run since the call, so a failure counted here would have been
    // reported from inside connectToHost().
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(test::waitUntil([&] { return failures > 0; }));
    EXPECT_FALSE(transport.isConnecting());
    QByteArray line;
    EXPECT_EQ(transport.readLine(line), LineTransport::ReadResult::Closed);
    // Counted after the read, so that finding the transport closed must not report the failure
    // again.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(connections, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, TcpLineTransportFailureTest,
    ::testing::Values(FailedAttempt{"NothingListening", "127.0.0.1", true},
                      FailedAttempt{"NameThatDoesNotExist", "no-such-instrument.invalid", false}),
    [](const ::testing::TestParamInfo<FailedAttempt>& info) { return info.param.name; });

TEST(TcpLineTransportTest, WithoutTuningTheReplyWaitsForTheEventLoop) {
    AnsweringPeer peer;
    TcpLineTransport transport;
    connectTo(transport, peer);
    bool arrived = false;
    LineTransport::Callbacks callbacks;
    callbacks.dataArrived = [&arrived] { arrived = true; };
    transport.setCallbacks(callbacks);
    transport.write("g r\r\n");
    // With no spin, write() returns without having looked for the reply.
    EXPECT_FALSE(transport.takeReplyArrived());
    ASSERT_TRUE(test::waitUntil([&] { return arrived; }));
    // `arrived` is declared after the transport and is destroyed before it, so the callback that
    // refers to it is dropped first.
    transport.setCallbacks({});
    EXPECT_EQ(linesUntilNoData(transport).front(), "g r");
}

}  // namespace
}  // namespace orvex
