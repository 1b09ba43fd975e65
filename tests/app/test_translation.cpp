/*
 * Checks that the words shown on the screens, in alerts and in the command line's help pass
 * through the installed translator. The translator used here puts square brackets around each text
 * it is asked for, so a word that appears without them was not looked up. The fixture installs it
 * before the application starts, and shownTexts() then gathers what the scene, an overlay and the
 * open alerts display. A table of cases drives the harder screens: each case holds the steps that
 * lead to a screen and the bracketed pieces expected there.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <functional>

#include "accepting_link.h"
#include "app/app_options.h"
#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/banner/step_button.h"
#include "app/browser/file_view.h"
#include "app/charts/pulse_glyph.h"
#include "app/scenes/envelope_scene.h"
#include "app/scenes/help_scene.h"
#include "app/scenes/home_scene.h"
#include "app/scenes/scene_names.h"
#include "app/scenes/train_scene.h"
#include "app/ui/envelope_row.h"
#include "app/ui/menu_tooltip.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/files/config_file.h"
#include "core/session/instrument_master.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/rect.h"
#include "display/text.h"
#include "display/touch_driver.h"
#include "envelope_setup.h"

namespace orvex {
namespace {

// A language in which every text reads "[text]": what a shipped translation would do, without
// shipping one.
class Brackets : public QTranslator {
public:
    // Ignores context, disambiguation and plural count, so each lookup succeeds whichever class
    // asks. A text built from translated parts gets nested brackets, as in "[Event 1: [Amp 1] 8.0
    // mA exceeds 5.0]".
    QString translate(const char*, const char* source, const char*, int) const override {
        return QStringLiteral("[%1]").arg(QString::fromUtf8(source));
    }
    // A QTranslator without loaded data reports itself as empty, and installTranslator() returns
    // false for an empty one without announcing a change of language.
    bool isEmpty() const override { return false; }
};

class TranslationTest : public test::AppTest {
protected:
    // Does not start the application: a test calls start() itself, after the translator is in
    // place, so that texts made during the start are translated too. The command line test needs
    // no screen.
    void SetUp() override { QCoreApplication::installTranslator(&brackets_); }
    // The translator serves the whole process, so it is taken out again before its owner goes and
    // before other tests run.
    void TearDown() override { QCoreApplication::removeTranslator(&brackets_); }

    // Every text of the screen, of an overlay on it and of the alerts open over them.
    std::vector<QString> shownTexts() const {
        std::vector<QString> texts;
        // A std::function and not a plain lambda, because the walk calls itself for each group
        // inside a group.
        std::function<void(const Group&)> walk = [&](const Group& group) {
            for (int i = 0; i < group.numChildren(); ++i) {
                if (const auto* text = dynamic_cast<const Text*>(group.child(i)))
                    texts.push_back(text->text());
                if (const auto* inner = dynamic_cast<const Group*>(group.child(i))) walk(*inner);
            }
        };
        walk(app->scenes().currentScene()->view());
        // The overlay is a scene of its own, outside the current scene's view, and is null when
        // none is open.
        if (const Scene* overlay = app->scenes().overlay()) walk(overlay->view());
        // Alerts belong to the stage and not to a scene, so the walk over the views does not meet
        // them; their message and button words are read directly.
        for (const Alert* alert : app->stage().pendingAlerts()) {
            texts.push_back(alert->message());
            for (const QString& button : alert->buttons()) texts.push_back(button);
        }
        return texts;
    }
    // Matches a whole text, unlike the table-driven test, which looks for a piece within one.
    bool shows(const QString& text) const {
        const auto texts = shownTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

private:
    Brackets brackets_;
};

// The screens' words come from the installed translation, so a language can be added without
// changing the code.
TEST_F(TranslationTest, TheScreensWordsComeFromTheInstalledTranslation) {
    start();
    step(2000);
    ASSERT_EQ(sceneName(), sceneNames::train);
    EXPECT_TRUE(shows("[Library]"));
    EXPECT_TRUE(shows("[Delay]: "));
    EXPECT_TRUE(shows("[Relay: not reported]"));
    auto* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
    ASSERT_TRUE(bar);
    // Compares just the beginning, since the message goes on after these words.
    EXPECT_TRUE(bar->statusText().text().startsWith("[No connection to"))
        << bar->statusText().text().toStdString();

    TouchDriver touch(app->stage());
    const QPointF at = bar->button("triggerNone")->contentBounds().center();
    // Enters the button one unit off its centre and then moves onto it, so the tooltip gets real
    // pointer movement; the pointer then rests for 1100 ms before the text is read.
    touch.hoverTo(at.x() + 1, at.y());
    step(20);
    touch.hoverTo(at.x(), at.y());
    step(1100);
    EXPECT_EQ(MenuTooltip::forStage(app->stage()).text(), "[External trigger.]");

    app->scenes().gotoScene(sceneNames::home, sceneChange("cut", 0));
    step(600);
    EXPECT_TRUE(shows("[Voltage]"));  // a setting's shown name
    EXPECT_TRUE(shows("[Mode]: "));
    app->scenes().gotoScene(sceneNames::help, sceneChange("cut", 0));
    step(600);
    EXPECT_TRUE(shows("[Load Default Settings]"));
}

// ---- One screen of each kind, reached as the operator reaches it ------------------------------

// On a link that takes every command, event 1 plays alone in the internal current mode: a
// biphasic pulse of 4 mA within an envelope of 5 mA.
struct ScreenWordsCase;

// Reaches one screen for each table entry. The members drawn in with "using" become public here,
// because the table's functions stand outside the class and work on the test from there.
class ScreenWordsTest : public TranslationTest,
                        public ::testing::WithParamInterface<ScreenWordsCase> {
public:
    using TranslationTest::app;
    using TranslationTest::dir;
    using TranslationTest::step;

    // The inherited SetUp() comes first, so the translator is installed before start() builds the
    // first screen. The last call reads away the commands caused by the preparation.
    void SetUp() override {
        TranslationTest::SetUp();
        start();
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        touch.emplace(app->stage());
        peer = test::acceptEveryCommand(instrument());
        ASSERT_NE(peer, nullptr);
        Instrument& i = instrument();
        test::playFourMilliampsUnderFive(i);
        frames(2);
        test::sentSettingsCommands(i, *peer);
    }

    Instrument& instrument() const { return myData().orvexMaster->current(); }
    void frames(int count) { step(count * FrameClock::kFrameMs); }
    // Returns null when the current scene holds no such object; an overlay is not searched.
    template <class T>
    T* find() const {
        return test::findIn<T>(app->scenes().currentScene()->view());
    }
    void tap(const DisplayObject& object) {
        const QPointF c = object.contentBounds().center();
        touch->tapAt(c.x(), c.y());
    }
    // A button of the top menu bar, then the fade to where it leads.
    void press(const QString& id) {
        tap(*find<TopMenuBar>()->button(id));
        step(TopMenuBar::kFadeMs + 100);
    }
    // The same button leads to two places depending on the screen, so the first press must have
    // finished its fade before the second.
    void configureScreen() {
        press("home");
        press("home");  // on the home screen, it opens the configure screen
        ASSERT_EQ(sceneName(), sceneNames::help);
    }
    // Raises both phases from 4 mA to 8 mA, above the envelope's 5 mA; amplitudes are held in
    // thousandths of a mA. The fields are written directly and one frame lets the screen take them
    // up.
    void beyondTheEnvelope() {
        instrument().event(1).Amp1 = 8000;
        instrument().event(1).Amp2 = -8000;
        frames(1);
    }

    std::optional<TouchDriver> touch;
    test::ScriptedTransport* peer = nullptr;
};

struct ScreenWordsCase {
    // Becomes part of the test's name, so it may contain only letters, digits and underscores.
    const char* name;
    std::function<void(ScreenWordsTest&)> reach;
    std::vector<QString> words;  // each within one of the texts shown
};

// Without this GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const ScreenWordsCase& c, std::ostream* out) {
    *out << c.name;
}

// The texts are gathered once, after the steps are done, and each expected piece may lie in a
// different one. An ASSERT that fails within the steps ends just those steps; the words are still
// checked and the test is reported as failed.
TEST_P(ScreenWordsTest, ComeFromTheInstalledTranslation) {
    GetParam().reach(*this);
    const std::vector<QString> texts = shownTexts();
    for (const QString& word : GetParam().words) {
        const bool shown = std::any_of(texts.begin(), texts.end(),
                                       [&](const QString& text) { return text.contains(word); });
        EXPECT_TRUE(shown) << word.toStdString();
    }
}

const ScreenWordsCase kScreens[] = {
    {"ConfigureScreensEnvelopeRow",
     [](ScreenWordsTest& t) { t.configureScreen(); },
     {"[Envelope]: ", "[1 limit]"}},
    {"EnvelopeOverlay",
     [](ScreenWordsTest& t) {
         t.configureScreen();
         auto& help = dynamic_cast<HelpScene&>(*t.app->scenes().currentScene());
         // A tap on the row's box opens the overlay, which shownTexts() reads along with the
         // screen beneath it.
         t.tap(*help.envelopeRow()->box());
         t.step(EnvelopeScene::kFadeMs + 50);
         ASSERT_NE(dynamic_cast<EnvelopeScene*>(t.app->scenes().overlay()), nullptr);
     },
     {"[Envelope of ", "[Max. current]: ", "[µC per phase]", "[No lab-wide envelope (",
      "[The settings are within the envelope.]", "[Done]"}},
    {"EventScreensChargeAndDensity",
     [](ScreenWordsTest& t) {
         t.beyondTheEnvelope();
         t.press("event");
     },
     {"[Phase 1: ", "[net ",
      "[Charge density and k: no electrode area set (configure screen)][ · beyond the envelope]",
      "[U]"}},
    {"StatusLineOfAnEditBeyondTheEnvelope",
     [](ScreenWordsTest& t) {
         // With steps of 2000 a single tap on plus goes from 4000 to 6000 and so past the limit of
         // 5000.
         myData().settings.ampSteps = 2000;
         t.press("event");
         // The value is found by its plain name without brackets: the key stays the same in each
         // language and only the shown name is translated.
         t.tap(*t.find<Banner>()->value("Amp 1")->plus);  // 4 mA + 2 mA
         t.frames(2);
     },
     {"[Not sent: the settings exceed the envelope.]"}},
    {"EnvelopeAlertOfAnUpload",
     [](ScreenWordsTest& t) {
         t.beyondTheEnvelope();
         t.press("upload");
     },
     {"[These settings exceed the envelope:]\n[Event 1: [Amp 1] 8.0 mA exceeds 5.0]",
      "[Nothing was sent.] [Change the settings", "[OK]"}},
    {"TimingAlertOfAnUpload",
     [](ScreenWordsTest& t) {
         // One phase of 1000 cannot fit into a period of 500. Unlike the envelope's alert, this
         // one offers to send the settings anyway.
         t.instrument().event(1).Dur1 = 1000;
         t.instrument().event(1).Period = 500;
         t.frames(1);
         t.press("upload");
     },
     {"[These settings cannot play as drawn:]\n", "[Event 1: period ", "[Send them anyway?]",
      "[Send]"}},
    {"HomeScreenOfAFileThatCannotBeRead",
     [](ScreenWordsTest& t) {
         QFile file(t.dir.path("broken.orvexq7"));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // A valid header followed by JSON that breaks off within a string: the file is listed as
         // a settings file, but its content cannot be decoded.
         file.write(configFile::kHeader.toUtf8() + "\n{ \"Description\": \"Brok");
         file.close();
         t.press("home");
         // Waits for the home screen's refresh, so that the new file has its tile before it is
         // dragged.
         t.step(HomeScene::kRefreshMs + FrameClock::kFrameMs);
         auto& home = dynamic_cast<HomeScene&>(*t.app->scenes().currentScene());
         // With exactly one file listed, tile 1 must be the broken one.
         ASSERT_EQ(home.fileView()->count(), 1);
         const auto centre = [](const DisplayObject& o) { return o.localToContent({0, 0}); };
         t.touch->drag(centre(*home.fileView()->tile(1)), centre(*home.currentTile()));
         t.step(HomeScene::kGlideMs + 50);
     },
     {"[broken.orvexq7 cannot be read]: [its settings do not decode]"}},
};

// Names each test after its case instead of its index, so a failure shows which screen it
// concerns.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenWordsTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// The command line's help and its complaints, before any screen opens.
TEST_F(TranslationTest, TheCommandLineHelpComesFromTheInstalledTranslation) {
    const QString help = parseAppOptions({"orvexq7", "--help"}).helpText;
    // The angle brackets around [FILE] stand outside the square ones: they are added by the help's
    // layout, and only the word itself is translated.
    for (const char* word : {"[Orvex Q7 Control: the touch-screen application", "<[FILE]>",
                             "[Write a PNG of the first", "[Show this help.]"})
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word << "\n" << help.toStdString();
    // 65535 is the highest port number, so 65536 is refused; the complaint carries the argument
    // inside the translated sentence.
    EXPECT_EQ(parseAppOptions({"orvexq7", "--connect", "10.0.0.5:65536"}).error,
              "[invalid address in --connect 10.0.0.5:65536]");
}

}  // namespace
}  // namespace orvex
