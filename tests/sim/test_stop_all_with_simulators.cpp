#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/model/instrument.h"
#include "core/model/stop_all.h"
#include "sim/sim_server.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// Two simulators on loopback, each with an instrument of ours that is uploading to it.
class StopAllWithSimulators : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            SimServer::Options slow;
            slow.latencyMs = 2;  // keeps each upload under way for a while
            servers[i].emplace(SimulatedInstrument::Options{}, slow);
            ASSERT_TRUE(servers[i]->listen(QHostAddress::LocalHost, 0));
            Instrument::Options options;
            options.address = "127.0.0.1";
            options.port = servers[i]->serverPort();
            instruments[i] = std::make_unique<Instrument>(std::move(options));
            instruments[i]->startComms();
        }
        ASSERT_TRUE(test::waitUntil([this] {
            for (const auto& instrument : instruments) {
                if (!instrument->connection.connected || instrument->Revision == "M0,F0")
                    return false;
            }
            return instruments[0]->connection.isIdle() && instruments[1]->connection.isIdle();
        }));
    }

    std::optional<SimServer> servers[2];
    std::unique_ptr<Instrument> instruments[2];
};

TEST_F(StopAllWithSimulators, EachReceivesItsStopBeforeTheRestOfItsUpload) {
    for (auto& instrument : instruments) ASSERT_TRUE(instrument->uploadSettings());
    ASSERT_TRUE(test::waitUntil([this] {
        return servers[0]->commandsReceived() > 20 && servers[1]->commandsReceived() > 20;
    }));
    int atStop[2];
    std::optional<int> atAnswer[2];
    for (int i = 0; i < 2; ++i) atStop[i] = servers[i]->commandsReceived();
    const int queued =
        stopAll({instruments[0].get(), instruments[1].get()}, [&](Instrument& answered, bool) {
            const int i = &answered == instruments[0].get() ? 0 : 1;
            atAnswer[i] = servers[i]->commandsReceived();
        });
    ASSERT_EQ(queued, 2);
    ASSERT_TRUE(test::waitUntil([&] { return atAnswer[0] && atAnswer[1]; }));
    for (int i = 0; i < 2; ++i) {
        // The command in flight, then the stop: nothing else of the upload came between.
        EXPECT_LE(*atAnswer[i], atStop[i] + 2) << "instrument " << i;
        EXPECT_FALSE(servers[i]->instrument().running()) << "instrument " << i;
    }
    // The rest of the upload follows, and no start: the stop drops the one still waiting.
    ASSERT_TRUE(test::waitUntil([this] {
        return instruments[0]->connection.isIdle() && instruments[1]->connection.isIdle();
    }));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(servers[i]->instrument().running());
}

}  // namespace
}  // namespace orvex
