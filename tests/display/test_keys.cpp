/*
 * Checks the path of a key from a Qt key event to the handlers registered on the stage. The
 * parameterised suite sends physical keys and expects a name for the press and the release, with
 * keypad keys named apart from the main ones. The handler tests cover the order in which handlers
 * are asked, and which keys never get to them.
 */
#include <QKeyEvent>
#include <QStringList>

#include "stage_fixture.h"
#include "support/test_name.h"

namespace orvex {
namespace {

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

// GoogleTest finds this by argument lookup and prints the case's name on failure instead of its
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyNames : public StageTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyNames, PhysicalKeyArrivesByName) {
    const KeyCase c = GetParam();
    QStringList seen;
    stage.addKeyHandler([&](const KeyEvent& event) {
        seen << event.keyName + " " + event.phaseName();
        // Returning false leaves the key unhandled; the handler just records what arrives.
        return false;
    });
    touch.keyPress(c.key, c.modifiers);
    // Shift does not alter the name: the Shift+M case still expects "m down" and "m up".
    EXPECT_EQ(seen, QStringList({QString(c.name) + " down", QString(c.name) + " up"}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyNames,
    ::testing::Values(
        KeyCase{Qt::Key_0, Qt::NoModifier, "0"}, KeyCase{Qt::Key_7, Qt::NoModifier, "7"},
        KeyCase{Qt::Key_7, Qt::KeypadModifier, "numPad7"},
        KeyCase{Qt::Key_Period, Qt::NoModifier, "."},
        KeyCase{Qt::Key_Period, Qt::KeypadModifier, "numPad."},
        KeyCase{Qt::Key_Plus, Qt::NoModifier, "+"},
        KeyCase{Qt::Key_Minus, Qt::KeypadModifier, "numPad-"},
        KeyCase{Qt::Key_Return, Qt::NoModifier, "enter"},
        KeyCase{Qt::Key_Enter, Qt::KeypadModifier, "numPadEnter"},
        KeyCase{Qt::Key_Escape, Qt::NoModifier, "escape"},
        KeyCase{Qt::Key_Backspace, Qt::NoModifier, "deleteBack"},
        KeyCase{Qt::Key_Delete, Qt::NoModifier, "deleteForward"},
        KeyCase{Qt::Key_Space, Qt::NoModifier, "space"},
        KeyCase{Qt::Key_Tab, Qt::NoModifier, "tab"}, KeyCase{Qt::Key_Up, Qt::NoModifier, "up"},
        KeyCase{Qt::Key_Down, Qt::NoModifier, "down"},
        KeyCase{Qt::Key_Back, Qt::NoModifier, "back"}, KeyCase{Qt::Key_K, Qt::NoModifier, "k"},
        KeyCase{Qt::Key_M, Qt::ShiftModifier, "m"}),
    [](const auto& info) {
        // Test names must be unique, and punctuation is not allowed in them, so the signs become
        // words: "numPad-" turns into "numPad minus" before testName gets it.
        return test::testName(
            QString(info.param.modifiers.testFlag(Qt::ShiftModifier) ? "shift " : "") +
            QString(info.param.name)
                .replace(".", " period")
                .replace("+", " plus")
                .replace("-", " minus"));
    });

class KeyHandlers : public StageTest {};

TEST_F(KeyHandlers, NewestHandlerFirstUntilOneHandlesIt) {
    QStringList seen;
    stage.addKeyHandler([&](const KeyEvent&) {
        seen << "app";
        return false;
    });
    const int keypad = stage.addKeyHandler([&](const KeyEvent& event) {
        seen << "keypad";
        return event.keyName == "5";
    });
    // The keypad handler was added last and is asked first. It takes "5", so "app" is not logged
    // for this key; it declines "back", which then goes on to "app". That gives keypad, keypad,
    // app.
    EXPECT_TRUE(stage.dispatchKey({.keyName = "5", .phase = KeyPhase::Up}));
    EXPECT_FALSE(stage.dispatchKey({.keyName = "back", .phase = KeyPhase::Up}));
    EXPECT_EQ(seen, QStringList({"keypad", "keypad", "app"}));
    stage.removeKeyHandler(keypad);
    seen.clear();
    // With the keypad handler removed by its id, the same "5" now falls through to the older
    // handler.
    stage.dispatchKey({.keyName = "5", .phase = KeyPhase::Up});
    EXPECT_EQ(seen, QStringList({"app"}));
}

TEST_F(KeyHandlers, AutoRepeatAndNamelessKeysAreDropped) {
    int seen = 0;
    stage.addKeyHandler([&](const KeyEvent&) {
        ++seen;
        return true;
    });
    // The final true marks the event as an auto-repeat, as Qt sends while a key is held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5", true);
    QCoreApplication::sendEvent(stage.view(), &repeat);
    // Shift and F5 have no name on the stage, so neither their press nor their release may raise
    // the count.
    touch.keyPress(Qt::Key_Shift);
    touch.keyPress(Qt::Key_F5);
    EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace orvex
