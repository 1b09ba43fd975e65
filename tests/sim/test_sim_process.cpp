/*
 * Runs the simulator as a separate program and checks its command line from outside. The first
 * test reads the chosen port from standard output, connects to it and sees the options reflected
 * in the replies. The second expects each malformed option to end the process with exit code 2.
 */
#include "line_client.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>

namespace orvex {
namespace {

using Lines = std::vector<QByteArray>;

TEST(SimProcess, ListensOnAFreePortAndServesItsOptions) {
    QProcess sim;
    sim.start(QStringLiteral(ORVEXQ7SIM_PATH),
              {"--port", "0", "--revision", "M3,F2", "--pin", "777", "--serial", "42"});
    ASSERT_TRUE(sim.waitForStarted());
    // Output may arrive in pieces, so it is gathered until a whole line is there to match.
    QByteArray out;
    ASSERT_TRUE(test::waitUntil([&] {
        out += sim.readAllStandardOutput();
        return out.contains('\n');
    }));
    const auto match = QRegularExpression(R"(^listening on 127\.0\.0\.1:(\d+)\n)").match(out);
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();

    test::LineClient client;
    ASSERT_TRUE(client.connectTo(match.captured(1).toUShort()));
    // Three reads that need no PIN give three lines each; the stop without its PIN gives an echo
    // and "Bad Pin" with no "*", so 3 + 3 + 3 + 2 = 11 lines.
    client.sendRaw("g m 3 3\r\ng m 1 6\r\ng r\r\ns a s\r\n");
    EXPECT_EQ(client.lines(11), (Lines{"g m 3 3", "777", "*", "g m 1 6", "42", "*", "g r", "M3,F2",
                                       "*", "s a s", "Bad Pin"}));
    sim.kill();
    sim.waitForFinished();
}

TEST(SimProcess, RefusesBadOptions) {
    for (const QStringList& arguments :
         {QStringList{"--port", "70000"}, QStringList{"--pin", "x"}, QStringList{"--serial", "12a"},
          QStringList{"--address", "nowhere"}, QStringList{"--condition", "256,1"},
          QStringList{"--condition", "13"}}) {
        QProcess sim;
        sim.start(QStringLiteral(ORVEXQ7SIM_PATH), arguments);
        // A simulator that accepted the option and went on running would fail here after ten
        // seconds.
        ASSERT_TRUE(sim.waitForFinished(10000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(sim.exitCode(), 2) << arguments.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace orvex
