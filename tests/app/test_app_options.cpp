// The application's command line: "--connect ADDRESS[:PORT]" takes only an address the link
// would try, on a port that exists.
#include <gtest/gtest.h>

#include "app/app_options.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// One command-line value and what parsing it should give. The address decides the branch: where it
// is empty the value must be refused, and the port is never compared.
struct ConnectCase {
    const char* name;
    QString value;
    QString address;  // empty: refused
    int port;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConnectCase; a failure then prints the case's name instead of the struct's bytes.
void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectOption : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectOption, TakesOnlyAnAddressAndPortTheLinkUses) {
    const ConnectCase& c = GetParam();
    const AppOptions options = parseAppOptions({"orvexq7", "--connect", c.value});
    if (c.address.isEmpty()) {
        EXPECT_FALSE(options.connect);
        EXPECT_TRUE(options.error.startsWith("invalid ")) << options.error.toStdString();
        EXPECT_TRUE(options.error.endsWith("in --connect " + c.value))
            << options.error.toStdString();
        // A refused value leaves `connect` empty, so the dereferences further down must not be
        // reached.
        return;
    }
    EXPECT_EQ(options.error, "");
    ASSERT_TRUE(options.connect);
    EXPECT_EQ(options.connect->address, c.address);
    EXPECT_EQ(options.connect->port, c.port);
}

// With no port given, 23 is expected. The pair 65535 and 65536 pins the upper limit, the largest
// number 16 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Values, ConnectOption,
    ::testing::Values(ConnectCase{"an address alone", "10.0.0.7", "10.0.0.7", 23},
                      ConnectCase{"a host name and port", "q7-lab:2323", "q7-lab", 2323},
                      ConnectCase{"the last port", "10.0.0.7:65535", "10.0.0.7", 65535},
                      ConnectCase{"a port beyond the last", "10.0.0.7:65536", {}, 0},
                      ConnectCase{"a port that is no number", "10.0.0.7:x", {}, 0},
                      ConnectCase{"a piece beyond 255", "192.168.1.300", {}, 0},
                      ConnectCase{"a space", "lab orvex:23", {}, 0},
                      ConnectCase{"a shell word", "q7;rm", {}, 0}),
    [](const auto& info) { return test::testName(info.param.name); });

}  // namespace
}  // namespace orvex
