// Which options each command takes: every other one is refused, by name.
#include <gtest/gtest.h>

#include "ctl/ctl_request.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// Each command is tried with every name in this list, so an option left out of it is checked for
// no command, neither as taken nor as refused.
const QStringList kEveryOption{"address",
                               "port",
                               "pin",
                               "timeout",
                               "no-log",
                               "json",
                               "allow-dangerous-output",
                               "allow-timing-problems",
                               "partial",
                               "svg",
                               "png",
                               "png-width",
                               "pdf",
                               "width-mm",
                               "table",
                               "since",
                               "serial"};
// Shared by the commands that talk to an instrument. The cases for describe, check and log leave
// it out, so even --port must be refused there.
const QStringList kLink{"address", "port", "pin", "timeout", "no-log"};

struct CommandCase {
    const char* command;
    QStringList takes;
};

// GoogleTest finds this by argument-dependent lookup and prints the command in a failure instead
// of the bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.command;
}

class CtlOptions : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CtlOptions, TakeTheirOwnOptionsAndRefuseEveryOtherByName) {
    const CommandCase& c = GetParam();
    for (const QString& option : kEveryOption) {
        // One option per call, so that each message can name just one: stop with json has to give
        // "stop does not take --json".
        const auto problem = optionProblem(c.command, {option});
        if (c.takes.contains(option)) {
            EXPECT_EQ(problem, std::nullopt) << c.command << " --" << option.toStdString();
        } else {
            EXPECT_EQ(problem, QString(c.command) + " does not take --" + option);
        }
    }
    // Help and version go with each command in both spellings and so stay out of the takes lists.
    for (const char* always : {"help", "h", "version", "v"})
        EXPECT_EQ(optionProblem(c.command, {always}), std::nullopt) << always;
    // Ties the table to the tool's own list of commands, so a case for a renamed or removed
    // command fails.
    EXPECT_TRUE(ctlCommands().contains(c.command));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CtlOptions,
    ::testing::Values(
        CommandCase{"status", kLink + QStringList{"json"}},
        CommandCase{"download", kLink + QStringList{"json"}},
        CommandCase{"diff", kLink + QStringList{"json"}},
        CommandCase{"upload", kLink + QStringList{"allow-dangerous-output", "allow-timing-problems",
                                                  "partial"}},
        CommandCase{"run", kLink + QStringList{"allow-dangerous-output"}},
        CommandCase{"stop", kLink}, CommandCase{"trigger", kLink}, CommandCase{"relay", kLink},
        CommandCase{"describe", {"svg", "png", "png-width", "pdf", "width-mm", "table"}},
        CommandCase{"check", {"json"}}, CommandCase{"log", {"since", "serial", "json"}}),
    [](const auto& info) { return test::testName(info.param.command); });

TEST(CtlOptions, AnUnknownCommandIsLeftToItsOwnMessage) {
    // No problem here means no complaint about the option, not that the command is good. The
    // session refuses reboot itself, as an unknown command.
    EXPECT_EQ(optionProblem("reboot", {"svg"}), std::nullopt);
    EXPECT_EQ(optionProblem("", {"json"}), std::nullopt);
}

}  // namespace
}  // namespace orvex
