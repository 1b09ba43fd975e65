/*
 * Feeds address texts to parseEndpoint and compares the address and port, or the refusal, then
 * checks that endpointText writes text which reads back as the same endpoint. A port left out
 * reads as 23.
 */
#include <gtest/gtest.h>

#include "core/link/endpoint.h"

namespace orvex {
namespace {

struct EndpointCase {
    const char* text;
    std::optional<Endpoint> read;
};

TEST(Endpoint, ReadsEveryFormAnAddressIsGivenIn) {
    const EndpointCase cases[] = {
        {"10.0.0.5", Endpoint{"10.0.0.5", 23}},
        {"10.0.0.5:55830", Endpoint{"10.0.0.5", 55830}},
        {"bench-q7.lab", Endpoint{"bench-q7.lab", 23}},
        {"bench-q7.lab:2323", Endpoint{"bench-q7.lab", 2323}},
        {"[::1]:2323", Endpoint{"::1", 2323}},
        {"[fe80::1]", Endpoint{"fe80::1", 23}},
        {"fe80::1", Endpoint{"fe80::1", 23}},  // a bare IPv6 address carries no port
        {"10.0.0.5:", std::nullopt},
        {"10.0.0.5:65536", std::nullopt},
        {"10.0.0.5:-1", std::nullopt},
        {"10.0.0.5:2x", std::nullopt},
        {"[10.0.0.5]:23", std::nullopt},  // brackets hold an IPv6 address only
        {"[::1]2323", std::nullopt},
        {"[::1", std::nullopt},
        {"300.0.0.1:23", std::nullopt},
        {"", std::nullopt},
    };
    for (const EndpointCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseEndpoint(c.text), c.read);
    }
}

TEST(Endpoint, PrintsBackAsItReads) {
    // Port 0 has to be written out, since a text without a port reads as 23. An IPv6 address needs
    // its brackets: "::1:2323" would read as a longer bare address with port 23.
    for (const Endpoint& endpoint :
         {Endpoint{"10.0.0.5", 23}, Endpoint{"::1", 2323}, Endpoint{"bench-q7.lab", 0}}) {
        const QString text = endpointText(endpoint.address, endpoint.port);
        EXPECT_EQ(parseEndpoint(text), endpoint) << text.toStdString();
    }
    EXPECT_EQ(endpointText("::1", 2323), "[::1]:2323");
}

}  // namespace
}  // namespace orvex
