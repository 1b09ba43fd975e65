/*
 * Runs the whole application from start to quit: the splash and its timing, saved settings and
 * window state, the change between screens, and the cost of an idle screen. Most tests call
 * start() and then step(2000), which takes them past the splash to a working screen. Anything
 * start() reads, such as settings files, the resource folder or the cloud store factory, must be
 * in place before that call. Stepped time drives the scenes, while real painting and quitting are
 * waited for with settle() and waitUntil().
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>

#include "app/app_data.h"
#include "app/scenes/scene_names.h"
#include "app/scenes/transition_scene.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/session/instrument_master.h"
#include "display/alert.h"
#include "display/group.h"
#include "display/image.h"
#include "display/image_library.h"
#include "display/touch_driver.h"

namespace orvex {
namespace {

class StartTest : public test::AppTest {};

TEST_F(StartTest, SplashLeadsToTheTrainScreenAfterItsTime) {
    start();
    EXPECT_EQ(sceneName(), sceneNames::splash);
    EXPECT_EQ(myData().orvexMaster->current().InstrumentName, "Orvex Q7 - 1");
    step(100);
    saveScreenshot("splash");
    // That makes 1450 ms in all, 50 ms short of the end of the splash, so the scene must not be
    // changing yet.
    step(1350);
    EXPECT_EQ(sceneName(), sceneNames::splash);
    EXPECT_FALSE(app->scenes().isChanging());
    step(100);  // 1500 ms after the splash was fully shown, the 250 ms fade begins
    EXPECT_TRUE(app->scenes().isChanging());
    // 10 ms more than the fade takes, so the change is over.
    step(260);
    EXPECT_EQ(sceneName(), sceneNames::train);
    EXPECT_FALSE(app->scenes().isChanging());
    EXPECT_EQ(app->scenes().previousSceneName(), sceneNames::splash);
    saveScreenshot("train");
}

TEST_F(StartTest, AFirstStartTakesTheShippedSettings) {
    setResourceDirectory(":/resources");  // the settings built into the application
    start();
    const Instrument& first = myData().orvexMaster->current();
    EXPECT_EQ(first.Train.Period, 100000);
    // Slots 0 and 2 hold events 1 and 3, and slot 3 holds -1, so the test also sees where the
    // shipped list ends.
    EXPECT_EQ(first.EventList.Mixed[0], 1);
    EXPECT_EQ(first.EventList.Mixed[2], 3);
    EXPECT_EQ(first.EventList.Mixed[3], -1);
}

TEST_F(StartTest, AStartMovesTheDropboxTokenOfAnOlderVersionIntoTheKeychain) {
    ASSERT_TRUE(jsonStore::writeFileWhole(
        dir.path("settings.json"),
        R"({"timeSteps": 25, "dropboxAccessToken": "sl.old-secret", "dropboxAuthCode": "code"})"));
    dropbox::MemoryTokenStore keychain;
    // The factory has to be set before start(). It gives the store a token store in memory, so the
    // test does not touch the keychain of the machine.
    makeCloudStore = [&keychain] {
        dropbox::DropboxStoreSetup setup;
        setup.tokens = &keychain;
        // Refuses to open pages, so no browser comes up during the test.
        setup.openUrl = [](const QUrl&) { return false; };
        return std::make_unique<dropbox::DropboxStore>(std::move(setup));
    };
    start();
    EXPECT_EQ(keychain.tokens.access, "sl.old-secret");
    const auto settings = jsonStore::readFile(dir.path("settings.json"));
    ASSERT_TRUE(settings);
    // Moving the token means that it is also gone from the file. The unrelated timeSteps value has
    // to survive the rewrite.
    EXPECT_FALSE(settings->contains("sl.old-secret"));
    EXPECT_FALSE(settings->contains("dropboxAuthCode"));
    EXPECT_EQ(myData().settings.timeSteps, 25);
    // Start-up makes the local copy's folder beside the e-mail one.
    EXPECT_TRUE(QFileInfo(dir.path("dropboxTemp")).isDir());
    EXPECT_TRUE(QFileInfo(dir.path("emailTemp")).isDir());
}

TEST_F(StartTest, IdleTrainScreenRepaintsNothing) {
    start();
    step(2000);
    ASSERT_EQ(sceneName(), sceneNames::train);
    // At least one real paint must have happened before the baseline is taken. Otherwise a window
    // that never painted would pass with 0 equal to 0.
    ASSERT_TRUE(waitUntil([this] { return app->stage().paintCount() > 0; }));
    settle();
    const int before = app->stage().paintCount();
    step(1000);
    settle();
    EXPECT_EQ(app->stage().paintCount(), before);
}

TEST_F(StartTest, IdleTrainScreenRepaintsNothingWhileASilentInstrumentIsPolled) {
    start();
    step(2000);
    ASSERT_EQ(sceneName(), sceneNames::train);
    Instrument& shown = myData().orvexMaster->current();
    // A cast to a reference throws if the transport is of another type, so the test cannot go on
    // with the wrong link.
    auto& link = dynamic_cast<test::ScriptedTransport&>(shown.connection.transport());
    link.accept();  // it connects, and then never answers
    ASSERT_TRUE(shown.connection.connected);
    settle();
    step(100);
    ASSERT_TRUE(waitUntil([this] { return app->stage().paintCount() > 0; }));
    settle();
    const int before = app->stage().paintCount();
    // Three polls, a second of stepped time apart, with the paints of each round given time to
    // happen before the next.
    for (int second = 0; second < 3; ++second) {
        shown.getStatus();  // the poll's reads wait behind the unanswered identity reads
        shown.connection.runPass();
        step(1000);
        settle();
    }
    // The exchange must still be open. If it had ended, the paint count would say nothing about a
    // silent instrument.
    ASSERT_TRUE(shown.connection.isExchanging());
    EXPECT_EQ(app->stage().paintCount(), before);
}

TEST_F(StartTest, QuitSavesAndEndsAtOnceWithASilentInstrument) {
    start();
    step(2000);
    Instrument& shown = myData().orvexMaster->current();
    // The link connects but gives no answers, so an exchange may be waiting when quit is asked
    // for.
    dynamic_cast<test::ScriptedTransport&>(shown.connection.transport()).accept();
    // An unusual value that can be found again in the saved file, proof that quitting stored the
    // latest settings.
    shown.Train.Delay = 4321;
    bool quit = false;
    QObject::connect(app.get(), &Application::quitRequested, [&quit] { quit = true; });
    // This measures real time, not stepped time, because the point is how long the user waits.
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendEvent(app->stage().view(), &press);
    // The 1000 ms only keep a failed quit from hanging the test; the limit that counts is the 200
    // ms below.
    ASSERT_TRUE(waitUntil([&quit] { return quit; }, 1000));
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_FALSE(shown.commsStarted());
    QFile saved(dir.path(InstrumentMaster::kSettingsFile));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("4321"));
}

TEST_F(StartTest, TheWindowHasAReadableMinimumSize) {
    start();
    EXPECT_EQ(app->stage().view()->minimumSize(), Application::kMinimumWindow);
}

TEST_F(StartTest, TheWindowHasItsIcon) {
    start();
    EXPECT_FALSE(app->stage().view()->windowIcon().isNull());
    // An icon may be set and still yield no picture, so one is rendered as well.
    EXPECT_FALSE(app->stage().view()->windowIcon().pixmap(64, 64).isNull());
}

// The window's place and size, the tab and the screen shown at the end come back at the next
// start, through "settings.json".
TEST_F(StartTest, TheWindowTheTabAndTheScreenComeBackAtTheNextStart) {
    start();
    step(2000);
    Instrument& second = myData().orvexMaster->addActive();
    second.InstrumentName = "Second";
    // The second instrument is made current, so that the saved tab differs from the one a fresh
    // start would show.
    ASSERT_TRUE(myData().orvexMaster->setCurrent(&second));
    // A cut of 0 ms is complete after one frame, so the event screen is current before the
    // application quits.
    app->scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
    step(FrameClock::kFrameMs);
    QGraphicsView& window = *app->stage().view();
    window.setGeometry(40, 60, 1000, 700);
    // The geometry is read back instead of assumed, as the window system may adjust what was asked
    // for.
    const QRect placed = window.geometry();
    // quit() stores the state and reset() then destroys the application, so the next start can
    // know it from the files alone.
    app->quit();
    app.reset();

    start();
    EXPECT_EQ(app->stage().view()->geometry(), placed);
    EXPECT_EQ(myData().orvexMaster->current().InstrumentName, "Second");
    step(2000);
    EXPECT_EQ(sceneName(), sceneNames::event);
    // Tabs are saved counting from 0, so 1 is the second instrument.
    EXPECT_EQ(myData().settings.lastTab, 1);

    // A tab that has gone since, or a screen that is no working screen, gives the first and the
    // train screen.
    app.reset();
    // Two instruments are saved, so tab 7 does not exist. The file is written while no application
    // is running and is read by the next start().
    ASSERT_TRUE(jsonStore::writeFileWhole(dir.path("settings.json"),
                                          R"({"lastTab": 7, "lastScreen": "scene_keyboard"})"));
    start();
    step(2000);
    EXPECT_EQ(sceneName(), sceneNames::train);
    EXPECT_EQ(&myData().orvexMaster->current(), myData().orvexMaster->active.front().get());
}

TEST_F(StartTest, TransitionRebuildsThePreviousScreen) {
    start();
    step(2000);
    // The name marks this view. A screen that is built anew does not carry it, which tells a
    // rebuild from a return to the old view.
    app->scenes().currentScene()->view().setName("built before the transition");
    Instrument* first = &myData().orvexMaster->current();
    app->scenes().gotoScene(sceneNames::transition,
                            {.effect = "crossFade",
                             .timeMs = 0,
                             .params = TransitionScene::paramsFor(nullptr, "crossFade", 0),
                             .isModal = true});
    step(100);
    EXPECT_EQ(sceneName(), sceneNames::train);
    EXPECT_NE(app->scenes().currentScene()->view().name(), "built before the transition");
    EXPECT_EQ(&myData().orvexMaster->current(), first);
}

TEST_F(StartTest, TransitionSwitchesToTheNewInstrument) {
    start();
    step(2000);
    Instrument& second = myData().orvexMaster->addActive();
    SceneOptions options;
    options.effect = "crossFade";
    options.timeMs = 0;
    // Here the new instrument travels in the parameters, and the transition makes it current; the
    // test itself never calls setCurrent().
    options.params = TransitionScene::paramsFor(&second, "crossFade", 0);
    app->scenes().gotoScene(sceneNames::transition, options);
    step(100);
    EXPECT_EQ(sceneName(), sceneNames::train);
    EXPECT_EQ(&myData().orvexMaster->current(), &second);
}

TEST_F(StartTest, PointerPositionReachesTheStateStore) {
    start();
    TouchDriver driver(app->stage());
    driver.hoverTo(300, 200);
    // One unit of tolerance allows for rounding between window pixels and stage coordinates.
    EXPECT_NEAR(appData().mouse.x, 300, 1);
    EXPECT_NEAR(appData().mouse.y, 200, 1);
    EXPECT_FALSE(appData().mouse.primaryButtonDown);
}

TEST_F(StartTest, EventScreenLeadsBackToTheTrainScreen) {
    start();
    step(2000);
    myData().orvexMaster->current().LibID = 7;
    app->scenes().gotoScene(sceneNames::event, sceneChange("fade", 400));
    // The fade takes 400 ms, so 500 ms bring it to its end.
    step(500);
    ASSERT_EQ(sceneName(), sceneNames::event);
    saveScreenshot("event_placeholder");
    auto* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
    ASSERT_NE(bar, nullptr);
    const QPointF train = bar->button("train")->contentBounds().center();
    TouchDriver(app->stage()).tapAt(train.x(), train.y());
    step(500);
    EXPECT_EQ(sceneName(), sceneNames::train);
}

TEST_F(StartTest, RemovingTheShownInstrumentFromTheTrainScreenLeavesNothingPointingAtIt) {
    start();
    step(2000);
    ASSERT_EQ(sceneName(), sceneNames::train);
    // A second instrument is needed so that one is left to show after the removal.
    Instrument& second = myData().orvexMaster->addActive();
    auto* tabs = test::findIn<InstrumentTabBar>(app->scenes().currentScene()->view());
    ASSERT_NE(tabs, nullptr);
    tabs->removeShownInstrument();
    ASSERT_EQ(app->stage().pendingAlerts().size(), 1u);
    // Index 1 is the confirming button; the removal waits for this answer.
    app->stage().pendingAlerts()[0]->answer(1);
    // The frames of the change draw the leaving screen too; none may touch the removed one.
    step(500);
    EXPECT_EQ(sceneName(), sceneNames::train);
    EXPECT_EQ(&myData().orvexMaster->current(), &second);
    EXPECT_EQ(myData().orvexMaster->active.size(), 1u);
}

TEST(Artwork, EveryImageNameResolvesToRealArtwork) {
    const QStringList names = {
        "images/upload.png",
        "images/download.png",
        "images/refresh57.png",
        "images/warning9.png",
        "images/bnc.png",
        "images/loop-arrow-1.png",
        "images/repeat.png",
        "images/delete-button.png",
        "images/home4.png",
        "images/train4.png",
        "images/ecg2.png",
        "images/entypo-120-3662.png",
        "images/entypo-5-3486.png",
        "images/entypo-23-3505.png",
        "images/entypo-12-3493.png",
        "images/dropbox-windows.png",
        "images/entypo-80-3585.png",
        "images/entypo-2-3480.png",
        "images/entypo-57-3555.png",
        "images/entypo-162-3704.png",
        "images/relayClosedColored.png",
        "images/relayClosedGrey.png",
        "images/relayOpenColored.png",
        "images/relayOpenGrey.png",
        "images/orvexlogo.png",
        "images/Picture1.png",
        "images/Picture4.png",
        "images/Picture5.png",
    };
    for (const QString& name : names) {
        EXPECT_TRUE(ImageLibrary::exists(name)) << name.toStdString();
        // A file can be present and still not decode, so each image is rendered too.
        EXPECT_FALSE(ImageLibrary::render(name, QSize(54, 54)).isNull()) << name.toStdString();
    }
    const QSizeF logo = ImageLibrary::naturalSize("images/orvexlogo.png");
    // The ratio of height to width is compared, not the size: a logo 1000 wide would have to be
    // about 411 high, give or take 2.
    EXPECT_NEAR(logo.height() / logo.width(), 0.41148325358851673, 0.002);
}

}  // namespace
}  // namespace orvex
