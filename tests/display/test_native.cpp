/*
 * Checks the parts of the stage that are backed by real Qt widgets: message boxes for alerts and a
 * line edit for text fields. Alerts are shown without blocking, stay in the stage's pending list
 * until answered, and report the index of the chosen button to a listener. Text fields keep a
 * QLineEdit placed over their box, turn its activity into phase events, and share the keyboard
 * with the stage's key handlers.
 */
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "display/alert.h"
#include "display/group.h"
#include "display/text_field.h"
#include "stage_fixture.h"

namespace orvex {
namespace {

class AlertTest : public StageTest {};

TEST_F(AlertTest, AnswerReachesTheListenerOnce) {
    QList<int> answers;
    stage.showAlert("Orvex Q7", "DANGEROUS OUTPUT\nPress OK to generate output.", {"Cancel", "OK"},
                    [&](int index) { answers << index; });
    auto pending = stage.pendingAlerts();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]->title(), "Orvex Q7");
    EXPECT_EQ(pending[0]->buttons(), QStringList({"Cancel", "OK"}));
    EXPECT_TRUE(pending[0]->messageBox()->isVisible());  // shown, and nothing blocked
    pending[0]->answer(1);
    // The index counts in the order the labels were passed, so 1 is "OK".
    EXPECT_EQ(answers, QList<int>({1}));
    EXPECT_TRUE(stage.pendingAlerts().empty());
}

TEST_F(AlertTest, PressingTheNativeButtonAnswers) {
    QList<int> answers;
    stage.showAlert("Orvex Q7", "Load default settings into Current config?", {"Cancel", "OK"},
                    [&](int index) { answers << index; });
    QMessageBox* box = stage.pendingAlerts().front()->messageBox();
    QAbstractButton* cancel = nullptr;
    // The button is looked up by its text, so the test does not rely on the order in which Qt
    // lists them.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == "Cancel") cancel = button;
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(answers, QList<int>({0}));
    EXPECT_TRUE(stage.pendingAlerts().empty());
}

TEST_F(AlertTest, ListenerMayShowTheNextAlert) {
    QList<int> answers;
    stage.showAlert("Orvex Q7", "first", {"OK"}, [&](int index) {
        answers << index;
        // The second alert is opened while the first one's answer is still being delivered. Just
        // one alert may be pending afterwards, so the first must have left the list by then.
        stage.showAlert("Orvex Q7", "second", {"OK"}, [&](int next) { answers << next + 10; });
    });
    stage.pendingAlerts().front()->answer(0);
    ASSERT_EQ(stage.pendingAlerts().size(), 1u);
    EXPECT_EQ(stage.pendingAlerts().front()->message(), "second");
    stage.pendingAlerts().front()->messageBox()->reject();  // closed without a button
    // Closing without a button reports -1. The second listener adds 10, giving 9, which cannot be
    // mistaken for an answer logged by the first listener.
    EXPECT_EQ(answers, QList<int>({0, 9}));
}

// Shown at half size, so that content units and widget pixels differ.
class TextFieldTest : public StageTest {
protected:
    TextFieldTest() : StageTest(QSize(600, 400)) {
        // The line edit can get real keyboard focus only in an active window, and the editing test
        // waits for that focus.
        stage.view()->activateWindow();
        field = stage.root().add<TextField>(300, 200, 200, 40);
        field->setText("10.0.0.1");
        field->addListener([this](const TextFieldEvent& event) {
            // Indexed by the numeric value of the phase, so the order here must match the enum's.
            static const char* names[] = {"began", "editing", "submitted", "ended"};
            log << QString(names[static_cast<int>(event.phase)]) + " " + event.text;
        });
        stage.addKeyHandler([this](const KeyEvent& event) {
            keys << event.keyName + " " + event.phaseName();
            return false;
        });
    }

    TextField* field = nullptr;
    QStringList log;
    QStringList keys;
};

TEST_F(TextFieldTest, SitsOverItsBoxInWidgetPixels) {
    // The field is centred on (300, 200) and measures 200 by 40, so its corner is (200, 180). Half
    // scale makes that (100, 90) and 100 by 20.
    EXPECT_EQ(field->lineEdit()->geometry(), QRect(100, 90, 100, 20));
    field->setPosition(400, 300);
    // The widget is checked after a frame has run, since it follows its field frame by frame.
    frames(1);
    EXPECT_EQ(field->lineEdit()->geometry(), QRect(150, 140, 100, 20));
    stage.root().setVisible(false);
    frames(1);
    EXPECT_FALSE(field->lineEdit()->isVisible());
}

TEST_F(TextFieldTest, EditingAndSubmittingThroughTheKeyboard) {
    stage.setKeyboardFocus(field);
    EXPECT_EQ(log, QStringList({"began 10.0.0.1"}));
    // "began" is logged at once, but Qt may grant the focus later, and typing before that could
    // miss the widget.
    ASSERT_TRUE(waitUntil([this] { return field->lineEdit()->hasFocus(); }));
    // With the old address selected, the first typed character replaces it, which is why the first
    // editing event reads "1".
    field->lineEdit()->selectAll();
    touch.typeText("10.0.0.5");
    touch.keyPress(Qt::Key_Return);
    // One "began", one "editing" for each of the eight characters typed, and one "submitted".
    EXPECT_EQ(log.size(), 1 + 8 + 1);
    EXPECT_EQ(log[1], "editing 1");
    EXPECT_EQ(log[8], "editing 10.0.0.5");
    EXPECT_EQ(log.last(), "submitted 10.0.0.5");
    // What the field uses stays with it; Escape still reaches the screens.
    EXPECT_TRUE(keys.isEmpty()) << keys.join(", ").toStdString();
    touch.keyPress(Qt::Key_Escape);
    EXPECT_EQ(keys, QStringList({"escape down", "escape up"}));

    stage.setKeyboardFocus(nullptr);
    EXPECT_EQ(log.last(), "ended 10.0.0.5");
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    touch.keyPress(Qt::Key_5);
    // The first two entries are the Escape press and release from above.
    EXPECT_EQ(keys.mid(2), QStringList({"5 down", "5 up"}));
}

TEST_F(TextFieldTest, RemovedFieldSendsNothingAndLetsTheKeyboardGo) {
    stage.setKeyboardFocus(field);
    log.clear();
    // A QPointer turns null when its object is deleted, so it can be tested after the field is
    // gone.
    QPointer<QLineEdit> edit = field->lineEdit();
    field->removeSelf();
    EXPECT_EQ(stage.keyboardFocus(), nullptr);
    settle();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(edit.isNull());
}

}  // namespace
}  // namespace orvex
