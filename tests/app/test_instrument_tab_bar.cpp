/*
 * Checks the tab bar that switches between, adds and removes instruments. The naming and font-size
 * rules are tested as plain functions; the rest runs in the application on a screen that holds
 * nothing but the bar. TabBarTest::open() must run first: it starts the application, creates and
 * names the instruments and shows that screen. Touches then drive the bar, and the results are
 * read from the instrument registry, the active tab number and the bar itself. A switch passes
 * through a transition screen and builds a new bar, so tests call finishSwitch() and fetch the bar
 * again.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>

#include "app/app_data.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/background.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/tab_button.h"
#include "app/ui/tab_naming.h"
#include "app_fixture.h"
#include "core/format/dprint.h"
#include "core/session/instrument_master.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/rounded_rect.h"
#include "display/scroll_view.h"
#include "display/text.h"
#include "display/text_field.h"
#include "display/touch_driver.h"
#include "support/test_name.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

struct NamingCase {
    QStringList labels;  // the tabs open before the new one
    QString expected;
};

class TabNaming : public ::testing::TestWithParam<NamingCase> {};

// The gap is filled first: with 1 and 3 open the new tab gets 2. With 1, 2 and 3 open, in whatever
// order, it gets 4. "Bench" carries no number and so leaves 1 free.
TEST_P(TabNaming, TheFirstNumberNoTabCarries) {
    const NamingCase& c = GetParam();
    EXPECT_EQ(newTabName(c.labels), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabNaming,
    ::testing::Values(NamingCase{{"Orvex Q7 - 1", "Orvex Q7 - 3"}, "Orvex Q7 - 2"},
                      NamingCase{{"Orvex Q7 - 1"}, "Orvex Q7 - 2"},
                      NamingCase{{"Bench"}, "Orvex Q7 - 1"},
                      // Never a name in use, however the numbers run.
                      NamingCase{{"Orvex Q7 - 2", "Orvex Q7 - 3", "Orvex Q7 - 1"}, "Orvex Q7 - 4"},
                      NamingCase{{"Orvex Q7 - 2", "Orvex Q7 - 1"}, "Orvex Q7 - 3"},
                      NamingCase{{"Orvex Q7 - 3", "Orvex Q7 - 4"}, "Orvex Q7 - 1"}),
    [](const auto& info) {
        // The index keeps the test names apart, as gtest requires, because several cases expect
        // the same tab name.
        return test::testName(QString("case %1 gives %2").arg(info.index).arg(info.param.expected));
    });

TEST(TabLabelFontSize, ShrinksOnlyWhatWouldNotFit) {
    // The rule counts one font size of width per character: 12 characters at 21 would need 252,
    // more than 164, so the size drops to 164 / 12, about 13.7. "Rig A" needs only 105 and keeps
    // its 21.
    EXPECT_DOUBLE_EQ(tabLabelFontSize(21, "Orvex Q7 - 1", 164), 164.0 / 12);
    EXPECT_DOUBLE_EQ(tabLabelFontSize(21, "Rig A", 164), 21);
    EXPECT_DOUBLE_EQ(tabLabelFontSize(20, "12345", 100), 20);  // exactly as wide: kept
    // Counts characters and not UTF-8 bytes: six letters of two bytes each give 100 / 6 and not
    // 100 / 12.
    EXPECT_DOUBLE_EQ(tabLabelFontSize(20, QString::fromUtf8("µµµµµµ"), 100), 100.0 / 6);
}

// A screen with nothing but the tab bar, updated every frame as the working screens do.
class TabBarScene final : public Scene {
public:
    static inline const QString kName = "scene_tabbar_test";
    InstrumentTabBar* bar = nullptr;

protected:
    void create(const SceneParams&) override {
        // Added before the bar so that it lies behind it.
        drawWhiteBackground(view());
        bar = view().add<InstrumentTabBar>(manager(), InstrumentTabBar::Options::forScreens());
        // The per-frame update is what lets the bar follow a renamed or added instrument without a
        // change of screen.
        view().onEveryFrame([this] { bar->update(); });
    }
};

// The application started, with the instruments named as given (the first is made by
// start-up), showing the tab bar screen.
class TabBarTest : public test::AppTest {
protected:
    void open(const QStringList& names) {
        start();
        step(2000);
        InstrumentMaster& master = registry();
        // Starts at 1 because start-up has already made the first instrument: three names add two
        // more.
        for (int i = 1; i < names.size(); ++i) master.addActive();
        for (int i = 0; i < names.size(); ++i) master.active[size_t(i)]->InstrumentName = names[i];
        app->scenes().registerScene<TabBarScene>(TabBarScene::kName);
        // A cut of length 0 needs no fade, so a single frame is enough to arrive on the screen.
        app->scenes().gotoScene(TabBarScene::kName, sceneChange("cut", 0));
        frame();
        ASSERT_EQ(sceneName(), TabBarScene::kName);
    }

    void frame() { step(FrameClock::kFrameMs); }
    // Lets a switch through the transition screen run to its end.
    void finishSwitch() {
        for (int i = 0; i < 5; ++i) frame();
    }

    InstrumentMaster& registry() const { return *myData().orvexMaster; }
    // Tabs count from 1 and the registry from 0. A number outside the open tabs makes at() throw
    // instead of reading past the end.
    Instrument* instrument(int tab) const { return registry().active.at(size_t(tab - 1)).get(); }
    Instrument* current() const { return &myData().orvexMaster->current(); }
    // Valid only while a TabBarScene is the current scene, since the cast is unchecked; on the
    // transition screen it must not be called. The reference belongs to that scene, so fetch it
    // again after a switch.
    InstrumentTabBar& bar() const {
        return *static_cast<TabBarScene*>(app->scenes().currentScene())->bar;
    }
    QPointF centreOf(const DisplayObject& object) const { return object.contentBounds().center(); }
    QPointF tabCentre(int tab) const { return centreOf(bar().tab(tab).face()); }
    void tap(QPointF at) { TouchDriver(app->stage()).tapAt(at.x(), at.y()); }
    // Null when no overlay is open or when the open one is not the keyboard, which is how tests
    // see that the prompt has gone.
    KeyboardScene* prompt() const { return dynamic_cast<KeyboardScene*>(app->scenes().overlay()); }
    // The add button, then the address it asks for: as given, or the one it offers.
    void add(const QString& address = {}) {
        tap(centreOf(bar().addButton()));
        // Lets the prompt finish fading in before it is used; the same wait after Return lets it
        // fade out.
        step(KeyboardScene::kFadeMs + 50);
        ASSERT_NE(prompt(), nullptr);
        ASSERT_NE(prompt()->textField(), nullptr);
        QLineEdit* line = prompt()->textField()->lineEdit();
        // The key presses that follow are meant for this field, so it must have the focus first.
        ASSERT_TRUE(test::waitUntil([line] { return line->hasFocus(); }));
        TouchDriver touch(app->stage());
        if (!address.isEmpty()) {
            // Selecting the offered address makes the typed one replace it instead of being added
            // to it.
            line->selectAll();
            touch.typeText(address);
        }
        touch.keyPress(Qt::Key_Return);
        step(KeyboardScene::kFadeMs + 50);
    }
    // As a user would: a tab beyond the strip's right edge is swiped into view first.
    void tapTab(int tab) {
        // Tab 1 is the handle for the swipe, so it must itself be in view. The tab's centre is
        // worked out again for the tap, because the swipe has moved it.
        if (!bar().strip().contentBounds().contains(tabCentre(tab))) {
            TouchDriver(app->stage()).drag(tabCentre(1), tabCentre(1) - QPointF(200, 0));
            step(ScrollView::kSpringBackMs + FrameClock::kFrameMs);
        }
        tap(tabCentre(tab));
    }
};

TEST_F(TabBarTest, TabsFollowTheOpenInstrumentsWithTheShownOneThird) {
    open({"Orvex Q7 - 1", "Orvex Q7 - 2", "Orvex Q7 - 3"});
    EXPECT_EQ(appData().screens.activeTab, 1);
    ASSERT_EQ(bar().tabCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(bar().tab(i).label().text(), instrument(i)->InstrumentName);
        EXPECT_DOUBLE_EQ(bar().tab(i).label().style().color.a,
                         i == 1 ? 1 : TabButton::kInactiveLabelOpacity);
    }
    // The shown tab would go to the third place, but the strip does not scroll past its ends:
    // three tabs sit from the left edge, all in view.
    const double t = bar().tabWidth();
    const QRectF strip = bar().strip().contentBounds();
    // With no scrolling, the centre of the first tab lies half a tab width from the strip's left
    // edge.
    EXPECT_NEAR(tabCentre(1).x(), strip.left() + 0.5 * t, 0.5);
    EXPECT_LE(tabCentre(3).x() + 0.45 * t, strip.right() + 0.5);
    saveScreenshot("tabbar");
}

TEST_F(TabBarTest, WithManyTabsTheShownOneSitsInTheThirdPlace) {
    QStringList names;
    for (int i = 1; i <= 8; ++i) names << QString("Orvex Q7 - %1").arg(i);
    open(names);
    // The shown instrument is the fifth, as after a switch to its tab.
    registry().setCurrent(instrument(5));
    app->scenes().gotoScene(sceneNames::transition, sceneChange("cut", 0));
    finishSwitch();
    ASSERT_EQ(appData().screens.activeTab, 5);
    const double t = bar().tabWidth();
    // Third place means two whole tabs and a half to the left of the centre. The fifth tab would
    // sit at 4.5 widths, so the strip has scrolled by two.
    EXPECT_NEAR(tabCentre(5).x(), bar().strip().contentBounds().left() + 2.5 * t, 0.5);
}

TEST_F(TabBarTest, TapOnATabSwitchesThroughTheTransitionAndRebuildsTheScreen) {
    open({"Orvex Q7 - 1", "Orvex Q7 - 2"});
    QStringList traces;
    setDebugPrint(true);
    setDprintSink([&traces](const QString& line) { traces << line; });
    // Marks the old view; a view without this name after the switch proves that the screen was
    // built anew and not just updated.
    app->scenes().currentScene()->view().setName("before the switch");
    tapTab(2);
    // Removes the sink, which holds a reference to the local list, before that list goes out of
    // scope.
    setDprintSink({});
    EXPECT_EQ(app->scenes().currentSceneName(), sceneNames::transition);
    EXPECT_TRUE(traces.contains("Tab bar event: 2"));
    EXPECT_TRUE(traces.contains("Number active instruments: 2"));
    finishSwitch();
    EXPECT_EQ(sceneName(), TabBarScene::kName);
    EXPECT_NE(app->scenes().currentScene()->view().name(), "before the switch");
    EXPECT_EQ(current(), instrument(2));
    EXPECT_EQ(appData().screens.activeTab, 2);
    EXPECT_DOUBLE_EQ(bar().tab(2).label().style().color.a, 1);
    EXPECT_DOUBLE_EQ(bar().tab(1).label().style().color.a, TabButton::kInactiveLabelOpacity);
}

// One movement of the finger that starts on the centre of tab 2, with its expected effect on the
// shown instrument and on the strip.
struct GestureCase {
    const char* name;
    QPointF move;  // from the tab's centre, before the release
    bool switches;
    bool scrolls;
};

// Found by gtest, which then prints the case's name instead of its raw bytes.
void PrintTo(const GestureCase& c, std::ostream* os) {
    *os << c.name;
}

// TabBarTest is not parameterised, so the parameter comes in through the interface class.
class TabGestures : public TabBarTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(TabGestures, OnlyAPressThatStaysOnTheTabSwitches) {
    const GestureCase& c = GetParam();
    open({"Orvex Q7 - 1", "Orvex Q7 - 2", "Orvex Q7 - 3"});
    InstrumentTabBar& shown = bar();  // stays until the switch completes
    const double before = shown.strip().contentOffset().x();
    const QPointF from = tabCentre(2);
    TouchDriver(app->stage()).drag(from, from + c.move, 8);
    EXPECT_EQ(app->scenes().isChanging(), c.switches);
    // Read straight after the release, before any frame can spring the strip back. The three tabs
    // already rest at the left end, so a swipe to the right shows up only as this passing offset.
    EXPECT_EQ(shown.strip().contentOffset().x() != before, c.scrolls);
    EXPECT_FALSE(shown.tab(2).isPressed());
    finishSwitch();
    EXPECT_EQ(current(), instrument(c.switches ? 2 : 1));
    EXPECT_EQ(appData().screens.activeTab, c.switches ? 2 : 1);
}

// A jitter of 8 by 4 still counts as a tap. The 120-wide swipes scroll and do not switch, and the
// upward slide leaves the tab without doing either.
INSTANTIATE_TEST_SUITE_P(Gestures, TabGestures,
                         ::testing::Values(GestureCase{"tap", {0, 0}, true, false},
                                           GestureCase{"jitter", {8, 4}, true, false},
                                           GestureCase{"swipeLeft", {-120, 0}, false, true},
                                           GestureCase{"swipeRight", {120, 0}, false, true},
                                           GestureCase{"slideOffUp", {0, -30}, false, false}),
                         [](const auto& info) { return test::testName(info.param.name); });

TEST_F(TabBarTest, AddNamesTheNewInstrumentAndKeepsTheOneShown) {
    open({"Orvex Q7 - 1", "Orvex Q7 - 3"});
    Instrument* shown = current();
    add();
    ASSERT_EQ(registry().active.size(), 3u);
    // The new instrument takes the free number 2 but goes to the end, so the tab order does not
    // follow the numbers.
    EXPECT_EQ(instrument(3)->InstrumentName, "Orvex Q7 - 2");
    EXPECT_TRUE(instrument(3)->commsStarted());
    // No resource file here: the defaults of a new instrument.
    EXPECT_EQ(instrument(3)->Train.Period, 50000);
    EXPECT_FALSE(app->scenes().isChanging());
    EXPECT_EQ(current(), shown);
    EXPECT_EQ(appData().screens.activeTab, 1);
    ASSERT_EQ(bar().tabCount(), 3);
    EXPECT_EQ(bar().tab(3).label().text(), "Orvex Q7 - 2");
}

TEST_F(TabBarTest, AddAppliesTheShippedSettingsForNewInstruments) {
    // Copied before open() so that the file is in place when the application starts and when the
    // tab is added.
    ASSERT_TRUE(QFile::copy(":/resources/OrvexQ7TemporarySettings.orvexq7",
                            dir.resource("OrvexQ7TemporarySettings.orvexq7")));
    open({"Orvex Q7 - 1"});
    add();
    ASSERT_EQ(registry().active.size(), 2u);
    EXPECT_EQ(instrument(2)->InstrumentName, "Orvex Q7 - 2");
    // Differs from the 50000 of an instrument without the file, so it shows that the file was
    // applied.
    EXPECT_EQ(instrument(2)->Train.Period, 100000);
    EXPECT_EQ(instrument(2)->Train.Level, 0);
}

TEST_F(TabBarTest, ANameInTheShippedSettingsReplacesTheChosenOne) {
    QFile file(dir.resource("OrvexQ7TemporarySettings.orvexq7"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"InstrumentName", "Bench rig"},
                                         {"Train", QJsonObject{{"Delay", 12345}}}})
                   .toJson());
    // Closing writes out what is still buffered, so the application reads the whole file.
    file.close();
    open({"Orvex Q7 - 1"});
    add();
    ASSERT_EQ(registry().active.size(), 2u);
    // Without the name in the file, the tab would have been called "Orvex Q7 - 2".
    EXPECT_EQ(instrument(2)->InstrumentName, "Bench rig");
    EXPECT_EQ(instrument(2)->Train.Delay, 12345);
}

TEST_F(TabBarTest, AddAsksForTheAddressOfferingTheShownOnesAndTakesAPort) {
    open({"Orvex Q7 - 1"});
    // Set after start-up, so the prompt must take its offer from the shown instrument's connection
    // as it is now.
    current()->connection.address = "10.0.0.5";
    current()->connection.port = 2323;
    tap(centreOf(bar().addButton()));
    step(KeyboardScene::kFadeMs + 50);
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->textField()->text(), "10.0.0.5:2323");
    ASSERT_NE(prompt()->prompt(), nullptr);
    EXPECT_TRUE(prompt()->prompt()->text().startsWith("Address of the new instrument"));
    saveScreenshot("tabbar_add_prompt");
    // Nothing is added until it is answered; a touch outside adds nothing.
    EXPECT_EQ(registry().active.size(), 1u);
    tap(QPointF(10, 200));
    step(KeyboardScene::kFadeMs + 50);
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(registry().active.size(), 1u);

    struct Case {
        QString typed;
        Endpoint expected;
    };
    // An IPv6 address needs brackets to carry a port. In the bare "fe80::7" all colons belong to
    // the address, and the port becomes 23 and not the 2323 of the shown instrument.
    const std::vector<Case> cases = {
        {"", {"10.0.0.5", 2323}},  // inherited
        {"127.0.0.1:55830", {"127.0.0.1", 55830}},
        {"[::1]:2324", {"::1", 2324}},
        {"fe80::7", {"fe80::7", 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        add(c.typed);
        // A new instrument is appended, so the last entry is the one just added.
        const Instrument& added = *registry().active.back();
        EXPECT_EQ(added.connection.address, c.expected.address);
        EXPECT_EQ(added.connection.port, c.expected.port);
        EXPECT_EQ(current()->connection.port, 2323) << "the shown one keeps its own";
    }
    // The first instrument plus one for each of the four cases.
    EXPECT_EQ(registry().active.size(), 5u);
}

struct RemoveCase {
    int shownTab;
    int shownAfter;  // the tab, counted before the removal, shown afterwards
    // The number of that same instrument once the removal has moved the later tabs down: tab 2
    // becomes 1 when tab 1 goes, but stays 2 when tab 3 goes.
    int tabAfter;
};

void PrintTo(const RemoveCase& c, std::ostream* os) {
    *os << "shown tab " << c.shownTab;
}

class RemoveShown : public TabBarTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveShown, ShowsTheTabBeforeOrTheFirstAndTheRemovedOneStopsTalking) {
    const RemoveCase& c = GetParam();
    open({"Orvex Q7 - 1", "Orvex Q7 - 2", "Orvex Q7 - 3"});
    if (c.shownTab != 1) {
        tapTab(c.shownTab);
        finishSwitch();
    }
    ASSERT_EQ(current(), instrument(c.shownTab));
    // Both pointers are taken before the removal, because the tab numbers shift with it.
    // Afterwards the removed one serves only for comparing addresses and must not be dereferenced.
    Instrument* removed = instrument(c.shownTab);
    Instrument* expected = instrument(c.shownAfter);
    ASSERT_TRUE(removed->commsStarted());
    // A QPointer turns null when its object is destroyed, so the end of the timer can be seen
    // without touching the removed instrument.
    QPointer<QTimer> removedPoll = removed->getStatusTimer.get();

    tap(centreOf(bar().removeButton()));
    // The remove asks first; the instrument stays until the screen showing it has gone.
    ASSERT_EQ(app->stage().pendingAlerts().size(), 1u);
    // Answers are indexes into the alert's buttons, which are Cancel at 0 and Remove at 1.
    app->stage().pendingAlerts()[0]->answer(1);
    EXPECT_EQ(current(), removed);
    frame();
    EXPECT_EQ(current(), expected);
    EXPECT_TRUE(removedPoll.isNull());  // its poll and link went with it
    ASSERT_EQ(registry().active.size(), 2u);
    for (const auto& open : registry().active) EXPECT_NE(open.get(), removed);
    EXPECT_EQ(instrument(c.tabAfter), expected);

    finishSwitch();
    EXPECT_EQ(sceneName(), TabBarScene::kName);
    EXPECT_EQ(current(), expected);
    EXPECT_EQ(appData().screens.activeTab, c.tabAfter);
    EXPECT_EQ(bar().tabCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Tabs, RemoveShown,
                         ::testing::Values(RemoveCase{1, 2, 1}, RemoveCase{2, 1, 1},
                                           RemoveCase{3, 2, 2}),
                         [](const auto& info) {
                             return test::testName(
                                 QString("shown tab %1").arg(info.param.shownTab));
                         });

TEST_F(TabBarTest, RemoveAsksAndCancelKeepsTheTab) {
    open({"Orvex Q7 - 1", "Orvex Q7 - 2"});
    Instrument* shown = current();
    tap(centreOf(bar().removeButton()));
    const auto alerts = app->stage().pendingAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Orvex Q7");
    EXPECT_EQ(alerts[0]->message(), "Remove Orvex Q7 - 1?");
    EXPECT_EQ(alerts[0]->buttons(), QStringList({"Cancel", "Remove"}));
    alerts[0]->answer(0);
    // Gives a removal time to take effect, so the checks below would notice one that happened in
    // spite of Cancel.
    finishSwitch();
    EXPECT_EQ(registry().active.size(), 2u);
    EXPECT_EQ(current(), shown);
    EXPECT_TRUE(shown->commsStarted());
    EXPECT_EQ(bar().tabCount(), 2);
}

TEST_F(TabBarTest, TwoSwitchesAskedInOneFadeEndOnTheLastWithItsTabHighlighted) {
    open({"Orvex Q7 - 1", "Orvex Q7 - 2", "Orvex Q7 - 3"});
    InstrumentTabBar& leaving = bar();
    app->scenes().gotoScene(sceneNames::transition, sceneChange("fade", 400));
    // At 250 of 400 ms the fade is still running, so the requests that follow have to wait.
    step(250);
    ASSERT_TRUE(app->scenes().isChanging());
    // Both wait behind the fade and follow in order.
    leaving.switchToTab(3);
    leaving.switchToTab(2);
    step(400);
    // One run for each of the two waiting switches.
    finishSwitch();
    finishSwitch();
    EXPECT_EQ(sceneName(), TabBarScene::kName);
    EXPECT_EQ(current(), instrument(2));
    EXPECT_EQ(appData().screens.activeTab, 2);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_DOUBLE_EQ(bar().tab(i).label().style().color.a,
                         i == 2 ? 1 : TabButton::kInactiveLabelOpacity)
            << i;
    }
}

TEST_F(TabBarTest, RemoveDuringAFadeWaitsForItAndRemovesTheShownInstrument) {
    open({"Orvex Q7 - 1", "Orvex Q7 - 2"});
    InstrumentTabBar& leaving = bar();
    Instrument* shown = current();
    app->scenes().gotoScene(sceneNames::transition, sceneChange("fade", 400));
    step(250);
    // Neither screen takes touches while they fade.
    tap(centreOf(leaving.removeButton()));
    EXPECT_TRUE(app->stage().pendingAlerts().empty());
    // Called directly, without the button and its question, to ask for a removal while the fade
    // runs. Both instruments are still there right after the call.
    InstrumentTabBar::removeInstrument(app->scenes(), shown);
    EXPECT_EQ(registry().active.size(), 2u);
    step(400);
    finishSwitch();
    ASSERT_EQ(registry().active.size(), 1u);
    // The former second instrument has moved up to tab 1; the old pointer is used only to show
    // that it is a different one.
    EXPECT_EQ(current(), instrument(1));
    EXPECT_NE(current(), shown);
    EXPECT_EQ(appData().screens.activeTab, 1);
    EXPECT_DOUBLE_EQ(bar().tab(1).label().style().color.a, 1);
}

// The last instrument cannot be removed: it stays shown, its communication goes on and no change
// of screen begins.
TEST_F(TabBarTest, RemoveWithOneInstrumentDoesNothing) {
    open({"Orvex Q7 - 1"});
    Instrument* only = current();
    tap(centreOf(bar().removeButton()));
    EXPECT_EQ(registry().active.size(), 1u);
    EXPECT_EQ(current(), only);
    EXPECT_TRUE(only->commsStarted());
    EXPECT_FALSE(app->scenes().isChanging());
    EXPECT_EQ(bar().tabCount(), 1);
}

TEST_F(TabBarTest, AButtonPressThatSlidesOffDoesNothing) {
    open({"Orvex Q7 - 1"});
    const QPointF add = centreOf(bar().addButton());
    TouchDriver(app->stage()).drag(add, add + QPointF(0, -40));
    EXPECT_EQ(registry().active.size(), 1u);
    // The press must not leave the button dimmed once the finger has slid off.
    EXPECT_DOUBLE_EQ(bar().addButton().opacity(), 1);
}

TEST_F(TabBarTest, ALongNameGetsASmallerFontAndIsShownWhole) {
    const QString longName = "Orvex Q7 stimulator in bench room 4";
    open({"Rig A", longName});
    const double f = appData().defaultFontSize;
    const double b = bar().tab(1).face().width();
    EXPECT_DOUBLE_EQ(bar().tab(1).label().style().size, f);
    const Text& label = bar().tab(2).label();
    EXPECT_EQ(label.text(), longName);
    // The name has 35 characters, so the font size is the width of the tab's face divided by 35.
    // "Rig A" fits and keeps the default size.
    EXPECT_DOUBLE_EQ(label.style().size, b / longName.size());
    EXPECT_LE(label.width(), b);

    // A rename is followed on the next frame.
    instrument(1)->InstrumentName = longName + " and more";
    frame();
    EXPECT_EQ(bar().tab(1).label().text(), longName + " and more");
    // The new name has 44 characters against the 35 of tab 2, to which label still refers, so its
    // font must be smaller.
    EXPECT_LT(bar().tab(1).label().style().size, label.style().size);
    EXPECT_LE(bar().tab(1).label().width(), b);
}

}  // namespace
}  // namespace orvex
