/*
 * Turns typed "host:port" text into an Endpoint and back: parsing splits off the port, then
 * isValidInstrumentAddress judges the bare host.
 */
#include "core/link/endpoint.h"

#include "core/link/connection.h"

namespace orvex {

namespace {

std::optional<int> portOf(const QString& text) {
    // Five digits cannot overflow toInt(); "00080" passes as 80, "99999" fails the range test
    // below.
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    const int port = text.toInt();
    if (port > 65535) return std::nullopt;
    return port;
}

}  // namespace

std::optional<Endpoint> parseEndpoint(const QString& text, int defaultPort) {
    Endpoint endpoint{text, defaultPort};
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) return std::nullopt;
        // For "[::1]:23", close is 4, so this takes "::1" and leaves ":23".
        endpoint.address = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) return std::nullopt;
            const auto port = portOf(rest.mid(1));
            if (!port) return std::nullopt;
            endpoint.port = *port;
        }
        if (!endpoint.address.contains(u':')) return std::nullopt;  // brackets hold IPv6 only
    } else if (text.count(u':') == 1) {
        // A bare IPv6 address has at least two colons, so "::1" skips this branch and keeps
        // defaultPort.
        const qsizetype colon = text.indexOf(u':');
        const auto port = portOf(text.mid(colon + 1));
        if (!port) return std::nullopt;
        endpoint = {text.left(colon), *port};
    }
    if (!isValidInstrumentAddress(endpoint.address)) return std::nullopt;
    return endpoint;
}

QString endpointText(const QString& address, int port) {
    // Without brackets the port would read as one more IPv6 group.
    const QString host = address.contains(u':') ? "[" + address + "]" : address;
    return host + ":" + QString::number(port);
}

}  // namespace orvex
