/*
 * Tests how tiles dragged on the train screen become entries of an instrument's event list, first
 * through the placing rules as plain functions, then on the running screen. The screen tests write
 * the instrument's fields or play touches, step the clock so that frames and slides run, and read
 * the outcome from the instrument's entries, the tiles on the slots or the commands written to a
 * scripted link. Slots, events and insertion positions count from 1, array elements from 0, and an
 * empty slot holds -1. The helpers that find tiles go through the current scene, so they need the
 * train screen to be the one shown.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "accepting_link.h"
#include "app/app_data.h"
#include "app/charts/line_graph.h"
#include "app/charts/pulse_glyph.h"
#include "app/scenes/scene_names.h"
#include "app/scenes/train_drop_rules.h"
#include "app/scenes/train_scene.h"
#include "app/scenes/train_tiles.h"
#include "app/ui/instrument_tab_bar.h"
#include "app_fixture.h"
#include "core/model/setting_edit.h"
#include "core/protocol/menu_structure.h"
#include "core/session/instrument_master.h"
#include "display/rect.h"
#include "display/touch_driver.h"

namespace orvex {
namespace {

// ---- The pure rules ---------------------------------------------------------------------

struct InsertCase {
    const char* label;
    std::vector<double> tileX;
    double dropX;
    bool upperHalf;
    // Counted from 1: the place the new tile takes, so a list of n tiles gives n + 1 when the tile
    // goes to the end.
    int position;
};

// The tile goes before the first tile of its row that lies strictly right of the drop. With twelve
// tiles, 11 and 12 form the lower row at x 1 and 2: a drop there at 1.5 passes tile 11 and takes
// position 12. When no tile of the row lies to the right, the new tile goes to the end of the
// whole list, so a drop at the end of the upper row gives 13 and not 11.
TEST(TrainDropRules, InsertionPosition) {
    // Two rows of ten: x 1…10 in either row.
    std::vector<double> twelve;
    // Tiles 11 and 12 get x 1 and 2 again, so x alone does not tell the rows apart; the index
    // does.
    for (int i = 1; i <= 12; ++i) twelve.push_back(i <= 10 ? i : i - 10);
    const std::vector<InsertCase> cases = {
        {"empty list", {}, 5, true, 1},
        {"left of the second of three", {1, 2, 3}, 1.5, true, 2},
        {"left of all three", {1, 2, 3}, 0.5, false, 1},
        {"right of all three", {1, 2, 3}, 7, true, 4},
        {"a tile at the drop point is not right of it", {1, 2, 3}, 2, true, 3},
        {"12: lower half, right of every lower tile", twelve, 5, false, 13},
        {"12: upper half, right of every upper tile", twelve, 10.5, true, 13},
        {"12: lower half, left of the first lower tile", twelve, 0.5, false, 11},
        {"12: lower half, between the lower tiles", twelve, 1.5, false, 12},
        {"12: upper half, left of the fifth", twelve, 4.5, true, 5},
        {"10: lower half goes to the end", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.5, false, 11},
    };
    for (const InsertCase& c : cases) {
        // The label is printed on a failure, since the loop would otherwise not tell which case
        // broke.
        EXPECT_EQ(listInsertPosition(c.tileX, c.dropX, c.upperHalf), c.position) << c.label;
    }
}

// The result is an index from 0. From (14, 3) the second centre is 5 away and the third about 6.7,
// so 1 wins. (5, 0) is 5 from both the first and the second, and the lower index is kept. From
// (500, 0) the nearest is 480 away, beyond the reach of 100, which gives no tile at all.
TEST(TrainDropRules, NearestTileKeepsTheFirstOfEqualDistancesWithinReach) {
    const std::vector<QPointF> centres = {{0, 0}, {10, 0}, {20, 0}};
    EXPECT_EQ(nearestTile(centres, {14, 3}, 100), 1);
    EXPECT_EQ(nearestTile(centres, {5, 0}, 100), 0);
    EXPECT_EQ(nearestTile(centres, {500, 0}, 100), std::nullopt);
}

TEST(TrainDropRules, EntriesNameEventsOneToTwenty) {
    EXPECT_EQ(eventOfEntry(1), 1);
    EXPECT_EQ(eventOfEntry(20), 20);
    // Both neighbours of the range, a fraction and not-a-number name no event; an entry is a
    // double, so each of these can occur in the list.
    for (double entry : {-1.0, 0.0, 21.0, 2.5, std::nan("")}) {
        EXPECT_EQ(eventOfEntry(entry), std::nullopt) << entry;
    }
    // The array has a fixed length of 20: the given events fill it from the front and the other 18
    // places hold -1.
    const std::array<double, 20> entries = mixedEntries({4, 2});
    EXPECT_EQ(entries[0], 4);
    EXPECT_EQ(entries[1], 2);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), -1.0), 18);
}

// ---- The screen -------------------------------------------------------------------------

class TrainScreenTest : public test::AppTest {
protected:
    // Each test begins on the train screen with a mixed train and an empty list. The two seconds
    // let the application get there from its start, and the touch driver is made afterwards
    // because it needs the running application's stage.
    void SetUp() override {
        start();
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        touch.emplace(app->stage());
        instrument().Train.Type = QString("mixed");
        setList({});
    }

    // Looked up anew on each call, so it follows a change of tab; a test that must stay with one
    // instrument keeps its own reference.
    Instrument& instrument() const { return myData().orvexMaster->current(); }
    // The cast to a reference throws when another scene is current, so this and the helpers built
    // on it are for use while the train screen is shown.
    TrainScene& scene() const { return dynamic_cast<TrainScene&>(*app->scenes().currentScene()); }
    TrainTiles& tiles() const { return *scene().tiles(); }
    QPointF library(int n) const { return tiles().layout().libraryCentre(n); }
    QPointF slot(int n) const { return tiles().layout().slotCentre(n); }
    double tile() const { return tiles().layout().tile; }

    // The entries as the instrument holds them; the next frame lays the tiles out.
    void setList(const std::vector<int>& events) {
        instrument().EventList.Mixed = mixedEntries(events);
        frame();
    }
    // Leaves out the entries that are not positive, so gaps do not show here; tilesOnSlots() keeps
    // them.
    std::vector<int> list() const {
        std::vector<int> events;
        for (double entry : instrument().EventList.Mixed) {
            if (entry > 0) events.push_back(int(entry));
        }
        return events;
    }
    // Gives 20 values, one for each slot, with -1 where no tile lies, so a gap keeps its place in
    // the comparison.
    std::vector<int> tilesOnSlots() const {
        std::vector<int> events;
        for (int n = 1; n <= 20; ++n) {
            const PulseGlyph* t = tiles().listTile(n);
            events.push_back(t ? t->options().id : -1);
        }
        return events;
    }
    // Takes the tile's centre from `from` to `to` and lets every slide end.
    void dragTile(QPointF from, QPointF to) {
        touch->drag(from, to);
        // The extra 50 ms take the clock past the end of the slide, so positions and tile counts
        // are read at rest.
        step(TrainTiles::kSlideMs + 50);
    }
    void frame() { step(FrameClock::kFrameMs); }

    // Links the instrument to a scripted stimulator that accepts every command.
    void connect() {
        peer = test::acceptEveryCommand(instrument());
        ASSERT_TRUE(peer);
        // Reads away what was written while linking, so that the next call returns only what the
        // test itself causes.
        sent();
    }
    // The settings and output commands written since the last call, status reads left out.
    std::vector<QString> sent() { return test::sentSettingsCommands(instrument(), *peer); }

    std::optional<TouchDriver> touch;
    // Null until connect() has run; sent() dereferences it, so a test that reads commands must
    // connect first.
    test::ScriptedTransport* peer = nullptr;
};

struct TouchPath {
    const char* label;
    std::vector<QPointF> moves;  // offsets from the press, the last one is the release
    bool tap;
};

// A touch stays a tap while the square of its distance from the press is within the tile width:
// 13² = 169 and 10² + 9² = 181 are within 190, 14² = 196 and 10² + 10² = 200 are not. The farthest
// point decides, not the release, so a path out to 20 and back to the press is a drag.
TEST_F(TrainScreenTest, TapOrDragBySquaredDistanceAgainstTheTileWidthUnit) {
    ASSERT_DOUBLE_EQ(appData().tileW, 190);  // so a tap allows up to √190 ≈ 13.8 units
    const std::vector<TouchPath> paths = {
        {"still", {{0, 0}}, true},
        {"13 across", {{13, 0}}, true},
        {"10 and 9: 181", {{10, 9}}, true},
        {"10 and 10: 200", {{10, 10}}, false},
        {"14 across", {{14, 0}}, false},
        {"away and back is still a drag", {{20, 0}, {0, 0}}, false},
    };
    for (const TouchPath& path : paths) {
        SCOPED_TRACE(path.label);
        // Set to another event than the one touched, so that a 5 afterwards can only come from the
        // tap.
        instrument().LibID = 1;
        const QPointF press = library(5);
        touch->pressAt(press.x(), press.y());
        for (QPointF move : path.moves) touch->moveTo(press.x() + move.x(), press.y() + move.y());
        const QPointF end = press + path.moves.back();
        touch->releaseAt(end.x(), end.y());
        // Long enough for the change to the event screen to finish before the scene's name is
        // read.
        step(450);
        EXPECT_EQ(sceneName(), path.tap ? sceneNames::event : sceneNames::train);
        EXPECT_EQ(instrument().LibID, path.tap ? 5 : 1);
        EXPECT_EQ(list(), std::vector<int>{});
        if (path.tap) {
            // The next path presses a library tile again, which needs the train screen; a cut of
            // zero length brings it back without a fade to wait for.
            app->scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
            frame();
        }
        EXPECT_EQ(tiles().draggedCount(), 0);
    }
}

// In a uniform train the first tap on a library tile only chooses its event and stays on the
// screen; a second tap on the tile already chosen opens it. The choice shows as full opacity
// against 0.25 for the other tiles.
TEST_F(TrainScreenTest, UniformTrainChoosesByTapAndOpensTheChosenEvent) {
    connect();
    instrument().Train.Type = QString("uniform");
    // Event 1 is chosen beforehand, so the tap on tile 4 is a real change and has a command to
    // send.
    instrument().EventList.Uniform = 1;
    setList({1, 2, 3});
    touch->tapAt(library(4).x(), library(4).y());
    frame();
    EXPECT_EQ(sceneName(), sceneNames::train);
    EXPECT_EQ(instrument().EventList.Uniform, 4);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(tiles().libraryTile(n)->pulse().options().line.alpha, n == 4 ? 1 : 0.25) << n;
    }
    EXPECT_DOUBLE_EQ(tiles().veil().opacity(), TrainTiles::kVeilOpacity);
    // The new uniform event alone: the stopped output stays stopped.
    EXPECT_EQ(sent(), std::vector<QString>{"s m 4 0 4"});
    frame();  // the graphs redraw for the new opacities
    saveScreenshot("train_uniform");

    touch->tapAt(library(4).x(), library(4).y());
    step(450);
    EXPECT_EQ(sceneName(), sceneNames::event);
    EXPECT_EQ(instrument().LibID, 4);
}

// Plays the three gestures that act on a list tile in a mixed train: a tap, a drag away and a drop
// on a library tile. Here none may open an event, change the list, alter event 9 or send a
// command.
TEST_F(TrainScreenTest, UniformTrainGreysTheListAndIgnoresTouchesOnIt) {
    connect();
    instrument().Train.Type = QString("uniform");
    setList({1, 2, 3});
    // Taken before the gestures, so the comparison at the end covers the whole record and not just
    // single fields.
    const EventRecord nine = instrument().event(9).toRecord();
    touch->tapAt(slot(2).x(), slot(2).y());
    dragTile(slot(1), library(9) + QPointF(0, 3 * tile()));
    dragTile(slot(3), library(9));
    EXPECT_EQ(sceneName(), sceneNames::train);
    EXPECT_EQ(list(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(tilesOnSlots()[0], 1);
    EXPECT_EQ(instrument().event(9).toRecord(), nine);
    EXPECT_TRUE(sent().empty());
}

TEST_F(TrainScreenTest, MixedTrainTapOnAnyTileOpensThatEvent) {
    struct Case {
        const char* label;
        bool onList;
        int n;
        int event;
    };
    // The second slot holds event 9, so the list case fails if the slot's number is taken for the
    // event's.
    for (const Case& c : {Case{"library tile", false, 7, 7}, Case{"list tile", true, 2, 9}}) {
        SCOPED_TRACE(c.label);
        setList({4, 9});
        const QPointF at = c.onList ? slot(c.n) : library(c.n);
        touch->tapAt(at.x(), at.y());
        step(450);
        EXPECT_EQ(sceneName(), sceneNames::event);
        EXPECT_EQ(instrument().LibID, c.event);
        EXPECT_EQ(list(), std::vector<int>({4, 9}));
        app->scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
        frame();
    }
}

struct DropCase {
    const char* label;
    std::vector<int> before;
    bool fromList;  // else a copy of a library tile
    int from;       // slot or library tile
    QPointF to;     // in slot widths from slot 1's centre (columns right, rows down)
    // The expected list without its empty places.
    std::vector<int> after;
};

// Each drop is given in slot widths, so slot n of the upper row lies at n - 1. A copy at 0.7 falls
// between slots 1 and 2 and takes position 2. For a tile already on the list the others count
// where they lay before it was lifted: tile 1 dropped at 1.6 lies between tile 2 at 1 and tile 3
// at 2, which gives 2, 1, 3.
TEST_F(TrainScreenTest, DropsPlaceTilesByTheInsertionRule) {
    std::vector<int> twelve;
    for (int n = 1; n <= 12; ++n) twelve.push_back(n);
    // Takes the list by value, so `twelve` stays unchanged for the cases after it; `at` counts
    // from 1 like the insertion position.
    auto with = [](std::vector<int> list, int at, int event) {
        list.insert(list.begin() + (at - 1), event);
        return list;
    };
    const std::vector<DropCase> cases = {
        {"copy left of the second of three", {1, 2, 3}, false, 15, {0.7, 0}, {1, 15, 2, 3}},
        {"copy on an empty slot", {1, 2, 3}, false, 15, {6, 1}, {1, 2, 3, 15}},
        {"copy into an empty list", {}, false, 6, {4, 0}, {6}},
        {"12: lower half right of every lower tile",
         twelve,
         false,
         20,
         {5, 1},
         with(twelve, 13, 20)},
        {"12: upper half right of every upper tile",
         twelve,
         false,
         20,
         {9.3, -0.2},
         with(twelve, 13, 20)},
        {"12: lower half left of the first lower tile",
         twelve,
         false,
         20,
         {-0.3, 1},
         with(twelve, 11, 20)},
        {"12: upper half left of the fifth", twelve, false, 20, {3.6, 0}, with(twelve, 5, 20)},
        {"list tile moved right", {1, 2, 3}, true, 1, {1.6, 0}, {2, 1, 3}},
        {"list tile moved to the front", {1, 2, 3}, true, 3, {-0.3, 0}, {3, 1, 2}},
        {"list tile dragged out of the list", {1, 2, 3}, true, 2, {4, 2.5}, {1, 3}},
        {"copy dropped elsewhere", {1, 2, 3}, false, 4, {4, 2.5}, {1, 2, 3}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.label);
        setList(c.before);
        const QPointF from = c.fromList ? slot(c.from) : library(c.from);
        // Neighbouring slots are one pitch apart, so a case's offsets hold whatever size the
        // layout gives the tiles.
        const double pitch = tiles().layout().pitch;
        dragTile(from, slot(1) + QPointF(c.to.x() * pitch, c.to.y() * pitch));
        EXPECT_EQ(list(), c.after);
        // Every list tile ends on the slot of its entry.
        std::vector<int> expected = c.after;
        // Padded with -1 to the 20 slots, the form in which tilesOnSlots() answers.
        expected.resize(20, -1);
        EXPECT_EQ(tilesOnSlots(), expected);
        // The right tile on a slot is not enough: it must also have come to rest exactly on the
        // slot's centre.
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(tiles().listTile(int(i) + 1)->position(), slot(int(i) + 1)) << i;
        }
        EXPECT_EQ(tiles().draggedCount(), 0);
        EXPECT_EQ(sceneName(), sceneNames::train);
    }
}

TEST_F(TrainScreenTest, FullListTakesNoFurtherTile) {
    std::vector<int> full;
    // Runs from event 20 down to 1, so no event lies on the slot of its own number and a mix-up of
    // the two shows.
    for (int n = 1; n <= 20; ++n) full.push_back(21 - n);
    setList(full);
    saveScreenshot("train_full_list");

    // A copy dropped on the full list is discarded.
    dragTile(library(1), slot(12));
    EXPECT_EQ(list(), full);
    EXPECT_EQ(tiles().listCount(), 20);

    // A list tile moved within the full list moves: it needs no free place.
    dragTile(slot(5), slot(12) + QPointF(-0.3 * tile(), 0));
    std::vector<int> moved = full;
    // With the tile of slot 5 lifted, the tile of slot 12 is the eleventh left, at index 10. The
    // drop lies 0.3 of a tile left of it, so event 16 goes in at index 10, just before it.
    moved.erase(moved.begin() + 4);
    moved.insert(moved.begin() + 10, full[4]);
    EXPECT_EQ(list(), moved);
    EXPECT_EQ(tiles().listCount(), 20);
    EXPECT_EQ(tiles().draggedCount(), 0);
}

// Such a drop does two things: the library event takes over the settings of the list tile's event,
// and the tile leaves the list instead of sliding back. Event 3 gets its own values first so that
// the copy can be told from what event 7 held before.
TEST_F(TrainScreenTest, ListTileDroppedOnALibraryTileCopiesItsEventAndLeavesTheList) {
    Event& source = instrument().event(3);
    source.Type = QString("monophasic");
    source.Delay = 2340;
    source.Dur1 = 450;
    source.Amp1 = 1230000;
    source.Period = 7000;
    source.Quantity = 4;
    setList({1, 3, 5});
    const EventRecord seven = instrument().event(7).toRecord();
    // Uses the touch driver and not dragTile(), which would run the slide to its end before the
    // event could be looked at. The small offset shows that the drop need not hit the library
    // tile's centre.
    touch->drag(slot(2), library(7) + QPointF(0.2 * tile(), 0.1 * tile()));
    // The event takes the settings at the drop; the slide only shows it.
    EXPECT_NE(instrument().event(7).toRecord(), seven);
    step(TrainTiles::kSlideMs + 50);
    const Event& target = instrument().event(7);
    EXPECT_EQ(target.Type, QString("monophasic"));
    EXPECT_EQ(target.Delay, 2340);
    EXPECT_EQ(target.Dur1, 450);
    EXPECT_EQ(target.Amp1, 1230000);
    EXPECT_EQ(target.Period, 7000);
    EXPECT_EQ(target.Quantity, 4);
    EXPECT_EQ(list(), std::vector<int>({1, 5}));
    EXPECT_EQ(tiles().draggedCount(), 0);
    EXPECT_EQ(tiles().listCount(), 2);
}

// The copy must not wait for the slide to end, because leaving the screen could then lose it. The
// event is checked halfway through the slide and again once the fade is over.
TEST_F(TrainScreenTest, ACopyDroppedOnALibraryTileHoldsWhenTheScreenIsLeftWithinItsSlide) {
    instrument().event(3).Delay = 2340;
    setList({3});
    touch->drag(slot(1), library(9));
    app->scenes().gotoScene(sceneNames::event, sceneChange("fade", 400));
    step(TrainTiles::kSlideMs / 2);
    EXPECT_EQ(instrument().event(9).Delay, 2340);
    EXPECT_EQ(list(), std::vector<int>());
    step(450);
    EXPECT_EQ(sceneName(), sceneNames::event);
    EXPECT_EQ(instrument().event(9).Delay, 2340);
}

// Slot n is written as number n + 4, followed by its event, or -1 when it became empty. Putting 9
// before {2, 6} moves both others along, so three commands go out. Taking 6 out of {2, 6, 9}
// leaves slot 1 as it was and sends just slot 2, now 9, and slot 3, now -1.
TEST_F(TrainScreenTest, EveryDropSendsTheSlotsItChanged) {
    connect();
    setList({2, 6});
    sent();
    dragTile(library(9), slot(1) + QPointF(-0.3 * tile(), 0));
    EXPECT_EQ(sent(), (std::vector<QString>{"s m 8 5 9", "s m 8 6 2", "s m 8 7 6"}));
    dragTile(slot(1), slot(3) + QPointF(0.3 * tile(), 0));
    EXPECT_EQ(sent(), (std::vector<QString>{"s m 8 5 2", "s m 8 6 6", "s m 8 7 9"}));
    dragTile(slot(2), slot(12) + QPointF(0, 2 * tile()));
    EXPECT_EQ(sent(), (std::vector<QString>{"s m 8 6 9", "s m 8 7 -1"}));
    EXPECT_EQ(list(), std::vector<int>({2, 9}));

    // Library tile 3 taken away and put back copies event 3 onto itself: nothing changes, so
    // nothing is sent.
    const QPointF three = library(3);
    touch->pressAt(three.x(), three.y());
    // Moving out this far first makes the touch a drag; without it the release on the same spot
    // would be a tap and open event 3.
    touch->moveTo(three.x() + 2 * tile(), three.y() + 4 * tile());
    touch->moveTo(three.x(), three.y());
    touch->releaseAt(three.x(), three.y());
    step(TrainTiles::kSlideMs + 50);
    EXPECT_EQ(list(), std::vector<int>({2, 9}));
    EXPECT_TRUE(sent().empty());
}

// A running output is stopped before the changed slot is written and started again after it. With
// the output at rest the slot's command goes out alone, so a drop never starts an output by
// itself.
TEST_F(TrainScreenTest, ADropRestartsOnlyAnOutputThatWasRunning) {
    connect();
    setList({2});
    sent();
    dragTile(library(5), slot(2) + QPointF(0.3 * tile(), 0));
    EXPECT_EQ(sent(), std::vector<QString>{"s m 8 6 5"});
    instrument().running = true;
    dragTile(library(7), slot(3) + QPointF(0.3 * tile(), 0));
    EXPECT_EQ(sent(), (std::vector<QString>{"s a s", "s m 8 7 7", "s a r"}));
}

TEST_F(TrainScreenTest, AnotherTabsInstrumentSendsItsOwnChangesWhicheverTabIsShown) {
    connect();
    // Kept as a reference because instrument() returns the second instrument once the tab has
    // changed.
    Instrument& first = instrument();
    Instrument& second = myData().orvexMaster->addActive();
    auto* tabs = test::findIn<InstrumentTabBar>(scene().view());
    ASSERT_NE(tabs, nullptr);
    tabs->switchToTab(2);
    step(100);
    ASSERT_EQ(&instrument(), &second);
    edit(first, Setting::TrainDelay, 6000.0);
    frame();
    // Asks for the first instrument by name: sent() would look at the current one, while the link
    // belongs to the first.
    EXPECT_EQ(test::sentSettingsCommands(first, *peer), std::vector<QString>{"s m 7 1 6000"});
}

TEST_F(TrainScreenTest, ListFollowsEntriesChangedElsewhere) {
    setList({1, 2});
    instrument().EventList.Mixed[0] = 4;
    instrument().EventList.Mixed[2] = 7;
    frame();
    frame();
    EXPECT_EQ(tilesOnSlots()[0], 4);
    EXPECT_EQ(tiles().listTile(1)->caption().text(), "4");
    EXPECT_EQ(tilesOnSlots()[2], 7);
    EXPECT_EQ(tiles().listTile(3)->position(), slot(3));

    // Gaps and entries that name no event: each entry keeps its own slot, frame after frame.
    instrument().EventList.Mixed = mixedEntries({3});
    // Leaves slot 2 empty between two events, so the tile for 5 must stay on slot 3 and not move
    // up.
    instrument().EventList.Mixed[2] = 5;
    // 25 is outside the events 1 to 20, so it gets no tile and the count stays at 2.
    instrument().EventList.Mixed[4] = 25;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(tiles().listCount(), 2);
    EXPECT_EQ(tilesOnSlots()[0], 3);
    EXPECT_EQ(tilesOnSlots()[2], 5);
    // The next drop closes the gaps.
    dragTile(library(8), slot(10));
    // list() returns any positive entry, so this also shows that the drop removed the 25.
    EXPECT_EQ(list(), std::vector<int>({3, 5, 8}));
}

// With the automatic modes "fill" and "count" just the first tile on the list draws its delay;
// with "none" each of the three does.
TEST_F(TrainScreenTest, AutomaticModesDrawOnlyTheFirstListDelay) {
    setList({1, 2, 3});
    for (const char* mode : {"none", "fill", "count"}) {
        instrument().Config.Auto = QString(mode);
        frame();
        const bool firstOnly = QString(mode) != "none";
        EXPECT_TRUE(tiles().listTile(1)->options().getDelay) << mode;
        EXPECT_EQ(tiles().listTile(2)->options().getDelay, !firstOnly) << mode;
        EXPECT_EQ(tiles().listTile(3)->options().getDelay, !firstOnly) << mode;
    }
}

TEST_F(TrainScreenTest, AnEmptyEventListDrawsNoStrayLine) {
    instrument().Train.Type = QString("mixed");
    instrument().Train.OffsetOrHold = QString("hold");
    instrument().Train.Level = 1000;  // a level alone would lie along the tile's edge
    setList({1});
    frame();
    // Shows that the train's curve has points while an event is listed; otherwise finding none
    // after the list is emptied would prove nothing.
    ASSERT_FALSE(scene().trainGlyph()->pulse().lastMapping().points.empty());
    setList({});
    frame();
    frame();
    EXPECT_TRUE(scene().trainGlyph()->pulse().lastMapping().points.empty());
    saveScreenshot("train_no_events");
}

TEST_F(TrainScreenTest, LeavingRemovesTheTilesAndSavesEveryInstrument) {
    saveScreenshot("train_empty_list");
    dragTile(library(11), slot(1));
    ASSERT_EQ(list(), std::vector<int>({11}));
    auto savedList = [this] {
        QFile file(dir.path(InstrumentMaster::kSettingsFile));
        // A file that cannot be opened gives a null value, which differs from the shown list and
        // so counts as not yet saved.
        if (!file.open(QIODevice::ReadOnly)) return QJsonValue();
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        return record["active"][0]["EventList"]["Mixed"];
    };
    auto shownList = [this] {
        const QJsonObject record = instrument().getSettings().toJson();
        return record["EventList"]["Mixed"];
    };
    EXPECT_NE(savedList(), shownList());

    // Held as references because scene() casts the current scene and would throw once the event
    // screen has taken over.
    TrainScene& leaving = scene();
    TrainTiles& leavingTiles = *leaving.tiles();
    QStringList removed;
    leavingTiles.libraryTile(1)->onEveryFrame([] {});  // goes with the tiles
    app->scenes().gotoScene(sceneNames::event, sceneChange("fade", 400));
    // Compared before the clock moves on: the settings are written within gotoScene() itself, not
    // at the end of the fade.
    EXPECT_EQ(savedList(), shownList());
    // The tiles go with the screen's fade, not before it: no flash of an empty grid.
    EXPECT_EQ(leavingTiles.listCount(), 1);
    ASSERT_NE(leavingTiles.libraryTile(1), nullptr);
    // 190 ms is still in the first half of the 400 ms fade, and the tiles must be there; the 260
    // ms that follow bring the total to 450 and past its end.
    step(190);
    EXPECT_EQ(leavingTiles.listCount(), 1);
    step(260);
    EXPECT_EQ(sceneName(), sceneNames::event);
}

}  // namespace
}  // namespace orvex
