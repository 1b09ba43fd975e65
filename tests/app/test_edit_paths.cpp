// Every way the screens edit a setting ends in the one edit path and the one sender: what is
// stored, and exactly which lines reach the instrument at the frame's end.
#include <gtest/gtest.h>

#include <functional>

#include "accepting_link.h"
#include "app/charts/stimulus_chart.h"
#include "app/keypad/keypad.h"
#include "app/keypad/keypad_key.h"
#include "app/scenes/event_scene.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "banner_fixture.h"
#include "display/rect.h"

namespace orvex {
namespace {

class EditPathTest : public test::AcceptingBannerTest {
protected:
    void keypad(const QString& row, const QStringList& keys) {
        tapRow(row);
        step(KeyboardScene::kFadeMs + 50);
        auto* overlay = dynamic_cast<KeyboardScene*>(app->scenes().overlay());
        ASSERT_NE(overlay, nullptr);
        for (const QString& label : keys) {
            const QPointF at = overlay->keypad()->key(label)->face().contentBounds().center();
            touch->tapAt(at.x(), at.y());
        }
        step(KeyboardScene::kFadeMs + 50);
    }
};

enum class Way { Keypad, Step, Drag };

struct PathCase {
    const char* name;
    QString screen;
    Way way;
    const char* row;
    QStringList keys;  // Keypad: what is typed; Step: "+" or "-"
    std::function<double(const Instrument&)> stored;
    double expected;
    std::vector<QString> lines;
};

const PathCase kPaths[] = {
    {"KeypadTrainDelay",
     sceneNames::train,
     Way::Keypad,
     "Delay",
     {"2", "OK"},
     [](const Instrument& i) { return i.Train.Delay; },
     2000,
     {"s m 7 1 2000"}},
    {"StepTrainDelay",
     sceneNames::train,
     Way::Step,
     "Delay",
     {"+"},
     [](const Instrument& i) { return i.Train.Delay; },
     5010,
     {"s m 7 1 5010"}},
    {"KeypadBeyondTheLimitIsClampedOnce",
     sceneNames::train,
     Way::Keypad,
     "Quantity",
     {"0", "OK"},
     [](const Instrument& i) { return i.Train.Quantity; },
     1,
     {}},
    {"StepOfABiphasicAmplitudeSendsItsMirror",
     sceneNames::event,
     Way::Step,
     "Amp 1",
     {"+"},
     [](const Instrument& i) { return i.event(1).Amp2; },
     -1010000,
     {"s m 10 7 1010000", "s m 10 10 -1010000"}},
    {"DragOfTheEventDelay",
     sceneNames::event,
     Way::Drag,
     "",
     {},
     [](const Instrument& i) { return i.event(1).Delay; },
     1500,
     {"s m 10 3 1500"}},
};

class EditPathTable : public EditPathTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(EditPathTable, StoresOnceAndSendsExactlyWhatChanged) {
    const PathCase& c = GetParam();
    if (c.screen != sceneNames::train) goTo(c.screen);
    sent();
    switch (c.way) {
        case Way::Keypad:
            keypad(c.row, c.keys);
            break;
        case Way::Step:
            tapStep(c.row, c.keys.first() == "+" ? 1 : -1);
            break;
        case Way::Drag: {
            auto& scene = dynamic_cast<EventScene&>(*app->scenes().currentScene());
            const QPointF at = scene.delayStrip()->contentBounds().center();
            touch->pressAt(at.x(), at.y());
            touch->moveTo(at.x() * 1.5, at.y());
            frames(1);
            EXPECT_TRUE(sent().empty());  // held while the finger is down
            touch->releaseAt(at.x() * 1.5, at.y());
            break;
        }
    }
    frames(1);
    EXPECT_DOUBLE_EQ(c.stored(instrument()), c.expected);
    EXPECT_EQ(sent(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Paths, EditPathTable, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen with a banner and nothing of its own: its edits are sent all the same.
TEST_F(EditPathTest, AScreenWithABannerAndNoCodeOfItsOwnSendsItsEdits) {
    goTo(sceneNames::home);  // the fixture's banner-only screen
    tapRow("Trigger");
    EXPECT_TRUE(sent().empty());  // at the frame's end, not before
    frames(1);
    EXPECT_EQ(sent(), std::vector<QString>{"s m 0 2 1"});
}

}  // namespace
}  // namespace orvex
