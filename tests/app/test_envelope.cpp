// The envelope on the screens: the upload button and the start control refuse what lies beyond
// it, the event screen shows the figures against it, and the configure screen sets it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>

#include "accepting_link.h"
#include "app/banner/banner.h"
#include "app/banner/step_button.h"
#include "app/scenes/envelope_scene.h"
#include "app/scenes/event_scene.h"
#include "app/scenes/help_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/envelope_alert.h"
#include "app/ui/envelope_row.h"
#include "app/ui/panel_style.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/lab_envelope_fixture.h"
#include "core/model/action_log.h"
#include "core/model/envelope_check.h"
#include "core/session/instrument_master.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/text.h"
#include "display/text_field.h"
#include "display/touch_driver.h"
#include "envelope_setup.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

const Color kWhite(1, 1, 1);

// The application on a link that takes every command, playing event 1 alone in the internal
// current mode: a biphasic pulse of 4 mA against an envelope of 5 mA.
class EnvelopeAppTest : public test::AppTest {
protected:
    // The order matters: the accepting link goes in before the pulse is set, so that peer takes
    // the resulting commands. Two frames let those settings go out and sent() discards them, so a
    // test begins with nothing left to report. The sink goes in last, which keeps the setup's own
    // actions out of logged.
    void SetUp() override {
        start();
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        touch.emplace(app->stage());
        peer = test::acceptEveryCommand(instrument());
        ASSERT_NE(peer, nullptr);
        test::playFourMilliampsUnderFive(instrument());
        frames(2);
        sent();
        previousSink_ = setActionSink(
            [this](const Instrument&, const QString& action, const QString& outcome,
                   const QJsonObject&) { logged.push_back(action + ": " + outcome); });
    }
    // The sink's lambda holds this fixture's address, so leaving it installed would let a later
    // action write into a destroyed object.
    void TearDown() override { setActionSink(previousSink_); }

    Instrument& instrument() const { return myData().orvexMaster->current(); }
    void frames(int count) { step(count * FrameClock::kFrameMs); }
    // The tests rely on each call returning only what came since the previous one: an empty result
    // followed by a tap shows what that tap alone sent.
    std::vector<QString> sent() { return test::sentSettingsCommands(instrument(), *peer); }
    // A failed ASSERT ends only this helper, so the calling test would carry on in the wrong scene
    // with the failure recorded.
    void show(const QString& name) {
        app->scenes().gotoScene(name, sceneChange("cut", 0));
        frames(2);
        ASSERT_EQ(sceneName(), name);
    }
    template <class T>
    T* find() const {
        return test::findIn<T>(app->scenes().currentScene()->view());
    }
    void tapCentre(const DisplayObject& object) {
        const QPointF c = object.contentBounds().center();
        touch->tapAt(c.x(), c.y());
    }
    void tapBar(const QString& id) { tapCentre(*find<TopMenuBar>()->button(id)); }
    std::vector<Alert*> alerts() const { return app->stage().pendingAlerts(); }
    // Amplitudes here are in µA: 8000 is 8 mA against the 5 mA limit. The values are written
    // straight into the model, with no screen edit involved, and Amp2 mirrors Amp1 as in a
    // biphasic pulse.
    void beyond() {
        instrument().event(1).Amp1 = 8000;
        instrument().event(1).Amp2 = -8000;
    }

    test::ScriptedTransport* peer = nullptr;
    std::optional<TouchDriver> touch;
    std::vector<QString> logged;

private:
    ActionSink previousSink_;
};

TEST_F(EnvelopeAppTest, TheUploadButtonListsWhatExceedsTheEnvelopeAndSendsNothing) {
    beyond();
    frames(1);
    tapBar("upload");
    tapBar("upload");  // a second press while the alert is open adds nothing
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->title(), "Orvex Q7");
    EXPECT_EQ(alerts()[0]->message(),
              "These settings exceed the envelope:\nEvent 1: Amp 1 8.0 mA exceeds 5.0\n\nNothing "
              "was sent. Change the settings, or the envelope on the configure screen or in the "
              "lab-wide file.");
    EXPECT_EQ(alerts()[0]->buttons(), QStringList{"OK"});
    alerts()[0]->answer(0);
    frames(2);
    EXPECT_TRUE(sent().empty());

    // Within it, the same press uploads.
    instrument().event(1).Amp1 = 4500;
    // Amp1 alone is brought back, to 4.5 mA under the limit of 5; Amp2 is not touched here and the
    // upload is still expected to go.
    frames(1);
    tapBar("upload");
    frames(1);
    EXPECT_TRUE(alerts().empty());
    const std::vector<QString> commands = sent();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "s a s");
}

TEST_F(EnvelopeAppTest, TheStartControlDoesNotStartSettingsBeyondTheEnvelope) {
    test::LabEnvelopeFile lab;
    lab.write(R"({"MaxCurrent": 3})");  // tighter than the instrument's own 5 mA
    frames(1);
    tapBar("run");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_TRUE(alerts()[0]->message().contains("Event 1: Amp 1 4.0 mA exceeds 3.0"));
    EXPECT_TRUE(alerts()[0]->message().contains("The output was not started."));
    alerts()[0]->answer(0);
    frames(1);
    EXPECT_TRUE(sent().empty());
    // Without the lab file the instrument's own 5 mA is the limit again, so 4 mA passes and the
    // same button starts the output.
    lab.remove();
    tapBar("run");
    EXPECT_EQ(sent(), std::vector<QString>{"s a r"});
}

TEST_F(EnvelopeAppTest, AnEditBeyondTheEnvelopeTurnsRedOnTheEventScreenAndWaits) {
    // One step has to cross the limit: 4000 + 2000 gives 6000 µA, past 5000, and one step down
    // returns to 4000.
    myData().settings.ampSteps = 2000;
    show(sceneNames::event);
    auto* scene = dynamic_cast<EventScene*>(app->scenes().currentScene());
    ASSERT_NE(scene, nullptr);
    Banner& banner = *find<Banner>();
    EXPECT_EQ(banner.value("Amp 1")->rect->fill(), Paint(kWhite));
    EXPECT_EQ(scene->densityText()->text(),
              "Charge density and k: no electrode area set (configure screen)");

    tapCentre(*banner.value("Amp 1")->plus);  // 4 mA + 2 mA
    frames(2);
    // The edit is stored at once even though it may not be sent; only the sending waits.
    EXPECT_EQ(instrument().event(1).Amp1, 6000);
    EXPECT_TRUE(sent().empty());
    EXPECT_NE(banner.value("Amp 1")->rect->fill(), Paint(kWhite));
    EXPECT_EQ(scene->densityText()->style().color, panelStyle::kDanger);
    EXPECT_EQ(find<TopMenuBar>()->statusText().text(), QString::fromLatin1(kEnvelopeRefused));
    // Two frames have passed with the change still held back, yet the refusal is logged once, not
    // once a frame.
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "send: not sent: the settings exceed the envelope"),
              1);
    saveScreenshot("event_beyond_the_envelope");

    // Back within it, the waiting change goes as it now stands.
    tapCentre(*banner.value("Amp 1")->minus);
    frames(2);
    // Both amplitudes go, since Amp 2 follows Amp 1 with the opposite sign. They equal the values
    // from before the first tap, and are still sent because the change was left waiting.
    EXPECT_EQ(sent(), (std::vector<QString>{"s m 10 7 4000", "s m 10 10 -4000"}));
    EXPECT_EQ(banner.value("Amp 1")->rect->fill(), Paint(kWhite));
}

// ---- The configure screen ------------------------------------------------------------------

class EnvelopeConfigureTest : public EnvelopeAppTest {
protected:
    void SetUp() override {
        EnvelopeAppTest::SetUp();
        show(sceneNames::help);
    }
    // The reference cast throws if another scene is on show, whereas overlay() below gives null,
    // which lets a test check that the overlay has closed.
    EnvelopeRow& row() const {
        return *dynamic_cast<HelpScene&>(*app->scenes().currentScene()).envelopeRow();
    }
    EnvelopeScene* overlay() const { return dynamic_cast<EnvelopeScene*>(app->scenes().overlay()); }
    void openOverlay() {
        tapCentre(*row().box());
        step(EnvelopeScene::kFadeMs + 50);
        ASSERT_NE(overlay(), nullptr);
    }
    // A tap on the field's label, the text typed over what it held, then Return.
    void type(int field, const QString& text) {
        tapCentre(*overlay()->labelText(field));
        QLineEdit* line = overlay()->field(field)->lineEdit();
        ASSERT_NE(line, nullptr);
        // Focus may arrive only once events are processed, and keys sent before that might not
        // reach this field.
        ASSERT_TRUE(test::waitUntil([line] { return line->hasFocus(); }));
        line->selectAll();
        // Emptying the field separately matters when the text is empty, as typeText() then has
        // nothing to replace the selection with.
        touch->keyPress(Qt::Key_Backspace);
        touch->typeText(text);
        touch->keyPress(Qt::Key_Return);
        frames(1);
    }
};

TEST_F(EnvelopeConfigureTest, TheRowSaysWhetherAnEnvelopeIsSetAndWhetherTheLabsFileIs) {
    EXPECT_EQ(row().valueText()->text(), "1 limit");
    instrument().Envelope.reset();
    frames(1);
    EXPECT_EQ(row().valueText()->text(), "None set");
    test::LabEnvelopeFile lab;
    lab.write(R"({"MaxCurrent": 3, "MaxFrequency": 200})");
    frames(1);
    // Both limits come from the lab file, as the instrument's own envelope was reset above; the
    // ending ", lab" marks that the file contributes.
    EXPECT_EQ(row().valueText()->text(), "2 limits, lab");
    EXPECT_NE(row().box()->fill(), Paint(kWhite));  // 4 mA is beyond 3 mA
    // An opening brace alone is not valid JSON, so the row has to report the file rather than fall
    // back to "None set".
    lab.write("{");
    frames(1);
    EXPECT_EQ(row().valueText()->text(), "Lab file unreadable");
    saveScreenshot("configure_envelope_row");
}

TEST_F(EnvelopeConfigureTest, TheOverlaySetsEachFigureAndLogsEveryChange) {
    openOverlay();
    EXPECT_EQ(overlay()->field(1)->text(), "5");
    EXPECT_TRUE(overlay()->labText()->text().startsWith("No lab-wide envelope ("));
    EXPECT_EQ(overlay()->statusText()->text(), "The settings are within the envelope.");

    type(1, "3");  // Max. current
    EXPECT_EQ(instrument().Envelope->MaxCurrent, 3);
    EXPECT_EQ(overlay()->statusText()->text(),
              "Beyond the envelope, so not sent:\nEvent 1: Amp 1 4.0 mA exceeds 3.0");
    EXPECT_EQ(logged, std::vector<QString>{"envelope: changed from max. current 5 mA to max. "
                                           "current 3 mA"});

    type(0, "-2");  // Electrode area
    EXPECT_EQ(overlay()->refusalText()->text(),
              "Electrode area takes a number above 0; left as it was.");
    // The refused number is not kept: the field returns to what the envelope holds, which is no
    // area yet.
    EXPECT_EQ(overlay()->field(0)->text(), "");
    type(0, "0.5");
    EXPECT_EQ(instrument().Envelope->ElectrodeArea, 0.5);
    EXPECT_EQ(overlay()->refusalText()->text(), "");
    saveScreenshot("configure_envelope_overlay");

    type(1, "");  // no current limit at all
    EXPECT_FALSE(instrument().Envelope->MaxCurrent);
    // Three entries: 5 to 3 mA, the area set to 0.5, and the current limit removed. The refused -2
    // added none.
    EXPECT_EQ(logged.size(), 3u);

    // Done closes it, and the envelope is saved with the instrument.
    tapCentre(*overlay()->doneButton());
    step(EnvelopeScene::kFadeMs + 50);
    EXPECT_EQ(overlay(), nullptr);
    QFile saved(dir.path("instrumentSettings.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Unset figures are left out of the saved object, so with the current limit cleared the area
    // is its only key.
    EXPECT_TRUE(saved.readAll().contains("\"Envelope\":{\"ElectrodeArea\":0.5}"));
}

}  // namespace
}  // namespace orvex
