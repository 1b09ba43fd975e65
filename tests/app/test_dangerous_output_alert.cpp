/*
 * Runs the application against a scripted instrument that answers a start command with a request
 * for confirmation, and checks the alert that results. Run() queues the start, drain() passes it
 * over the link, and the scripted answer leaves an alert pending on the stage. The answer given to
 * that alert decides whether "ok" follows. startAsking() has to come first in a test, since it
 * fills the two pointers the tests work through.
 */
#include <gtest/gtest.h>

#include <QGraphicsView>

#include "app_fixture.h"
#include "core/session/instrument_master.h"
#include "display/alert.h"

namespace orvex {
namespace {

// An instrument that asks for confirmation before every start.
class DangerousOutputTest : public test::AppTest {
protected:
    void startAsking() {
        Application::Options options;
        options.windowPixels = QSize(1200, 800);
        options.realTime = false;
        options.makeInstrument = [this] {
            auto transport = std::make_unique<test::ScriptedTransport>();
            transport->acceptAttempts = true;
            transport->responder = test::echoResponder([](const QByteArray& command) {
                if (command.endsWith("g r")) return QByteArray("M1,F0");
                if (command.endsWith("s a r")) return QByteArray("or anything else to cancel");
                return QByteArray();
            });
            // Taken before the move below: the instrument's options then own the transport, and
            // this pointer only borrows it.
            peer = transport.get();
            Instrument::Options instrumentOptions;
            instrumentOptions.transport = std::move(transport);
            return std::make_unique<Instrument>(std::move(instrumentOptions));
        };
        app = std::make_unique<Application>(std::move(options));
        app->stage().view()->resize(1200, 800);
        app->start();
        instrument = &myData().orvexMaster->current();
        drain();
    }

    void drain() {
        // The bound ends the loop even if the queue never empties, so a stuck link cannot keep the
        // test looping here.
        for (int i = 0; i < 1000 && instrument->connection.queuedCount() > 0; ++i) {
            instrument->connection.runPass();
        }
    }

    test::ScriptedTransport* peer = nullptr;
    Instrument* instrument = nullptr;
};

TEST_F(DangerousOutputTest, TheAlertNamesTheInstrumentAndTheValuesAndTheSameSettingsConfirmLater) {
    startAsking();
    instrument->Train.Type = QString("uniform");
    instrument->EventList.Uniform = 3;
    instrument->event(3).Amp1 = 50000000;
    // Drops the start-up traffic, so the list compared below begins with this run's commands.
    peer->commands.clear();
    instrument->Run();
    drain();
    auto alerts = app->stage().pendingAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Orvex Q7");
    EXPECT_EQ(alerts[0]->message(),
              "DANGEROUS OUTPUT\nOrvex Q7 - 1: Event 3 Amp 1 50.000 V\nPress OK to generate "
              "output.");
    EXPECT_EQ(alerts[0]->buttons(), (QStringList{"Cancel", "OK"}));
    // Button indexes follow the list above: 0 is Cancel, 1 is OK.
    alerts[0]->answer(1);
    drain();
    EXPECT_EQ(peer->commands, (std::vector<QString>{"s a r", "ok"}));

    // Nothing has changed since the first OK, so this start is confirmed without a second alert.
    instrument->Run();
    drain();
    EXPECT_TRUE(app->stage().pendingAlerts().empty());
    EXPECT_EQ(peer->commands.back(), "ok");
}

TEST_F(DangerousOutputTest, CancelSendsNoConfirmation) {
    startAsking();
    peer->commands.clear();
    instrument->Run();
    drain();
    ASSERT_EQ(app->stage().pendingAlerts().size(), 1u);
    app->stage().pendingAlerts()[0]->answer(0);
    drain();
    EXPECT_EQ(peer->commands, std::vector<QString>{"s a r"});
    EXPECT_FALSE(instrument->consentFor.has_value());
}

}  // namespace
}  // namespace orvex
