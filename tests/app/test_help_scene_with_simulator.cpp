#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QJsonDocument>
#include <QLineEdit>

#include "app/banner/banner.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app_fixture.h"
#include "core/files/json_store.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "display/rounded_rect.h"
#include "display/text.h"
#include "display/text_field.h"
#include "display/touch_driver.h"
#include "support/sim_process.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// The configure screen on a real link: one simulator on 127.0.0.2 and a second, with its own
// serial number, on the same port of 127.0.0.1, reached through the host name "localhost".
class HelpWithSimulatorTest : public test::AppTest {
protected:
    void SetUp() override {
        // The port the first got may be taken on 127.0.0.1 by another test: then try again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            second.reset();
            first.emplace(QStringList{"--address", "127.0.0.2", "--serial", "111"});
            ASSERT_NE(first->port(), 0);
            second.emplace(
                QStringList{"--port", QString::number(first->port()), "--serial", "222"});
            if (second->port() != 0) break;
        }
        ASSERT_NE(second->port(), 0);
        startLinkedTo(Endpoint{"127.0.0.2", first->port()});
        step(2000);
        instrument = &myData().orvexMaster->current();
        ASSERT_TRUE(waitForSerial("111"));
        app->scenes().gotoScene(sceneNames::help, sceneChange("cut", 0));
        step(2 * FrameClock::kFrameMs);
        ASSERT_EQ(sceneName(), sceneNames::help);
        banner = test::findIn<Banner>(app->scenes().currentScene()->view());
        ASSERT_NE(banner, nullptr);
    }

    void frame() { step(FrameClock::kFrameMs); }

    // Frames and link passes until the instrument reports this serial number.
    bool waitForSerial(const QString& serial) {
        return test::waitUntil([&] {
            step(FrameClock::kFrameMs);
            return instrument->connection.connected &&
                   instrument->SerialNumber.toVariant().toString() == serial;
        });
    }

    void enterAddress(const QString& address) {
        TouchDriver touch(app->stage());
        const QPointF box = banner->value("Address")->rect->contentBounds().center();
        touch.tapAt(box.x(), box.y());
        step(KeyboardScene::kFadeMs + 50);
        auto* overlay = dynamic_cast<KeyboardScene*>(app->scenes().overlay());
        ASSERT_NE(overlay, nullptr);
        ASSERT_NE(overlay->textField(), nullptr);
        QLineEdit* line = overlay->textField()->lineEdit();
        ASSERT_TRUE(test::waitUntil([line] { return line->hasFocus(); }));
        line->selectAll();
        touch.typeText(address);
        touch.keyPress(Qt::Key_Return);
        step(KeyboardScene::kFadeMs + 50);
    }

    std::optional<test::SimProcess> first;
    std::optional<test::SimProcess> second;
    Instrument* instrument = nullptr;
    Banner* banner = nullptr;
};

TEST_F(HelpWithSimulatorTest, AnAddressChangeReconnectsToTheOtherInstrument) {
    const QString port = QString::number(first->port());
    // The port is shown, and taken, with the address.
    frame();
    EXPECT_EQ(banner->value("Address")->text->text(), "127.0.0.2:" + port);
    enterAddress("localhost:" + port);
    EXPECT_EQ(app->scenes().overlay(), nullptr);
    EXPECT_EQ(instrument->connection.address, "localhost");
    EXPECT_EQ(myData().settings.ipaddress, "localhost");
    ASSERT_TRUE(waitForSerial("222"));
    frame();
    EXPECT_EQ(banner->value("Serial #")->text->text(), "222");
    saveScreenshot("help_reconnected");

    enterAddress("127.0.0.2:" + port);
    ASSERT_TRUE(waitForSerial("111"));
    EXPECT_EQ(banner->value("Address")->text->text(), "127.0.0.2:" + port);
}

TEST_F(HelpWithSimulatorTest, AHostAndPortReachASecondSimulatorOnTheSameHost) {
    // Two simulators on 127.0.0.2, each on its own port.
    test::SimProcess third(QStringList{"--address", "127.0.0.2", "--serial", "333"});
    ASSERT_NE(third.port(), 0);
    ASSERT_NE(third.port(), first->port());
    const QString address = "127.0.0.2:" + QString::number(third.port());
    enterAddress(address);
    EXPECT_EQ(instrument->connection.address, "127.0.0.2");
    EXPECT_EQ(instrument->connection.port, third.port());
    ASSERT_TRUE(waitForSerial("333"));
    frame();
    EXPECT_EQ(banner->value("Address")->text->text(), address);
    // Kept as typed, not reverted, and saved with the instrument for the next start.
    const auto saved = jsonStore::loadTable(dir.path("instrumentSettings.json"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(QJsonDocument(*saved).toJson().contains(QByteArray::number(third.port())));
}

TEST_F(HelpWithSimulatorTest, ARefusedAddressKeepsTheLink) {
    enterAddress("lab orvex");
    // Refused: the overlay stays open on the red box, the link on its instrument.
    ASSERT_NE(app->scenes().overlay(), nullptr);
    EXPECT_EQ(instrument->connection.address, "127.0.0.2");
    EXPECT_TRUE(instrument->connection.connected);
}

}  // namespace
}  // namespace orvex
