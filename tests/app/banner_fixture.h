#pragma once

#include <QGraphicsView>
#include <optional>

#include "accepting_link.h"
#include "app/banner/banner.h"
#include "app/banner/choice_list.h"
#include "app/banner/step_button.h"
#include "app/scenes/scene_names.h"
#include "app_fixture.h"
#include "core/session/instrument_master.h"
#include "display/rounded_rect.h"
#include "display/scene.h"
#include "display/text.h"
#include "display/touch_driver.h"

namespace orvex::test {

// A screen that only draws the banner of the screen it is registered as, for the rows of
// screens that do not place it yet.
class BannerOnlyScene final : public Scene {
public:
    Banner* banner = nullptr;

protected:
    void create(const SceneParams&) override {
        banner = view().add<Banner>(manager(), Banner::Options::fromLayout());
    }
    void show(Phase phase, const SceneParams&) override {
        if (phase == Phase::Will) view().onEveryFrame([this] { banner->update(); });
    }
};

// The application on the train screen with the banner, stepped by hand.
class BannerTest : public AppTest {
protected:
    void SetUp() override {
        start();
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        touch.emplace(app->stage());
        app->scenes().registerScene<BannerOnlyScene>(sceneNames::home);
        app->scenes().registerScene<BannerOnlyScene>(sceneNames::help);
    }

    Instrument& instrument() const { return myData().orvexMaster->current(); }
    Banner& banner() const {
        Banner* found = findIn<Banner>(app->scenes().currentScene()->view());
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Goes to a screen with a cut and lets it draw.
    void goTo(const QString& name) {
        app->scenes().gotoScene(name, sceneChange("cut", 0));
        frames(2);
        ASSERT_EQ(sceneName(), name);
    }
    void frames(int count) { step(count * FrameClock::kFrameMs); }

    const Banner::Value& row(const QString& id) const {
        const Banner::Value* value = banner().value(id);
        EXPECT_NE(value, nullptr) << id.toStdString();
        return *value;
    }
    QString shown(const QString& id) const { return row(id).text->text(); }
    QPointF boxCentre(const QString& id) const { return row(id).rect->contentBounds().center(); }

    // A tap on the row's box; the screen takes the flags on its next frame.
    void tapRow(const QString& id) {
        const QPointF c = boxCentre(id);
        touch->tapAt(c.x(), c.y());
    }
    void tapStep(const QString& id, int sign) {
        const StepButton* button = sign < 0 ? row(id).minus : row(id).plus;
        ASSERT_NE(button, nullptr) << id.toStdString();
        const QPointF c = button->contentBounds().center();
        touch->tapAt(c.x(), c.y());
    }
    // Lets the sender take what is marked, so a test sees only what it caused.
    void clearChanges() { instrument().sendChanges(); }
    // An edit marked a change for the sender, which takes it at the frame's end.
    bool changed() const { return instrument().pendingChanges().any(); }

    std::optional<TouchDriver> touch;
};

// The banner on a link that takes every command; `sent()` gives the settings and output
// commands written since the last call.
class AcceptingBannerTest : public BannerTest {
protected:
    void SetUp() override {
        BannerTest::SetUp();
        peer = acceptEveryCommand(instrument());
        ASSERT_NE(peer, nullptr);
        frames(1);
        sent();
    }
    std::vector<QString> sent() { return sentSettingsCommands(instrument(), *peer); }

    ScriptedTransport* peer = nullptr;
};

}  // namespace orvex::test
