#pragma once

#include <QString>
#include <optional>

namespace orvex {

// Where an instrument listens.
struct Endpoint {
    QString address;
    int port = 23;
    bool operator==(const Endpoint&) const = default;
};

// Reads "host", "host:port", "[v6]:port", "[v6]" or a bare IPv6 address (whose colons are its
// own: it carries no port); the port is `defaultPort` when none is given. Nothing for a port that
// is not a number from 0 to 65535, or an address the link would not connect to.
std::optional<Endpoint> parseEndpoint(const QString& text, int defaultPort = 23);
// "host:port", with an IPv6 address in brackets, as parseEndpoint reads it back.
QString endpointText(const QString& address, int port);

}  // namespace orvex
