#pragma once

#include <sys/socket.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

// One address to connect to, as the system's socket calls take it.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = 0;
};

// The addresses that `host` (a dotted IPv4 address, an IPv6 address with or without its
// scope) stands for, without asking a name server; empty for a host name.
std::vector<SocketAddress> numericAddresses(const QString& host, quint16 port);
bool isNumericIpv6(const QString& host);

// A host name looked up on a thread of its own, so that the event loop never waits for a
// name server. The owner polls `result()`; dropping the lookup abandons it (the thread ends
// on its own and touches nothing but the state they share).
class HostLookup {
public:
    HostLookup(const QString& host, quint16 port);
    // The addresses once the lookup is done (empty: the name was not found); none before.
    std::optional<std::vector<SocketAddress>> result() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orvex
