/*
 * Drives the home screen by simulated touch, hover and keys, and checks what follows in the files,
 * the instrument model, the commands on the link and the texts on screen. The fixture points the
 * data, temporary and program folders below HOME, starts the application and moves to the home
 * scene. A test then writes files, steps time so that the list scans them, drags or taps, and
 * steps again before it looks. Tests that check commands call connect() first, since sent() reads
 * through the peer that connect() sets.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>

#include "accepting_link.h"
#include "app/app_data.h"
#include "app/banner/banner.h"
#include "app/browser/describe_export.h"
#include "app/browser/file_view.h"
#include "app/browser/storage_options.h"
#include "app/charts/line_graph.h"
#include "app/charts/pulse_glyph.h"
#include "app/keypad/keypad.h"
#include "app/keypad/keypad_key.h"
#include "app/scenes/home_scene.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/menu_tooltip.h"
#include "app/ui/panel_style.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/files/config_file.h"
#include "core/files/export_functions.h"
#include "core/model/settings_diff.h"
#include "core/notebook/stimulus_description.h"
#include "core/session/instrument_master.h"
#include "core/util/status_notices.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scroll_view.h"
#include "display/text.h"
#include "display/touch_driver.h"
#include "support/special_files.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

namespace ex = exportFunctions;

// Takes the object's local origin as its centre, so it suits objects drawn around their origin,
// such as the tiles and icons here. Banner boxes go through boxOf() instead, which uses the middle
// of their bounds.
QPointF centreOf(const DisplayObject& object) {
    return object.localToContent(QPointF(0, 0));
}

// Holds what the tests share: the touch driver, the scripted peer and the list of opened paths.
// The helpers look up the scene, list and icons afresh at each call, so they stay valid after a
// test leaves the home screen and returns.
class HomeScreenTest : public test::AppTest {
protected:
    void SetUp() override {
        // The environment and folders come before start(), so that the application and the
        // programs it runs see them from the beginning. The old TMPDIR and PATH are read before
        // they are replaced, as TearDown() needs them.
        qputenv("XDG_DATA_HOME", QDir(homeDir()).filePath(".local/share").toUtf8());
        QDir(homeDir()).mkpath(".local/share");
        QDir(homeDir()).mkpath("bin");
        QDir(homeDir()).mkpath("tmp");
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QDir(homeDir()).filePath("tmp").toUtf8());
        previousPath_ = qgetenv("PATH");
        // The test's bin folder goes in front of the old PATH, so a script put there by standIn()
        // is found before an installed program of the same name, while the shell tools stay
        // reachable.
        qputenv("PATH", QDir(homeDir()).filePath("bin").toUtf8() + ":" + previousPath_);
        // Nothing real opens even past the seam below.
        standIn("xdg-open", 0);
        start();
        // The application needs this time to arrive at the train scene, which the next line
        // checks. goHome() would otherwise start from an unknown scene.
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        // No test opens a real program: what would be opened is recorded.
        ex::setOpener([this](const QString& path) {
            opened.push_back(path);
            return true;
        });
        // The driver works on the stage, which is there once start() has run, so it is built here
        // and not with the fixture.
        touch.emplace(app->stage());
        goHome();
    }
    void TearDown() override {
        qputenv("PATH", previousPath_);
        // A variable that was unset reads as empty. Writing that back would leave TMPDIR set to an
        // empty text, so it is removed instead.
        if (previousTmp_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTmp_);
        qunsetenv("XDG_DATA_HOME");
    }

    QString homeDir() const { return qEnvironmentVariable("HOME"); }
    void goHome() {
        // A cut of zero length needs no waiting time: one frame later the new scene is the current
        // one. The assertion ends this helper but not the test that called it.
        app->scenes().gotoScene(sceneNames::home, sceneChange("cut", 0));
        frame();
        ASSERT_EQ(sceneName(), sceneNames::home);
    }
    void leave() {
        app->scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
        frame();
    }
    void frame() { step(FrameClock::kFrameMs); }
    // Steps one frame beyond the refresh period, so a scan falls due in between and files written
    // before the call are in the list afterwards. Without this step list() still shows the former
    // listing.
    void refresh() { step(HomeScene::kRefreshMs + FrameClock::kFrameMs); }

    Instrument& instrument() const { return myData().orvexMaster->current(); }
    // The cast is to a reference, so it throws std::bad_cast when another scene is current. Call
    // scene(), list() and the helpers built on them only between goHome() and leave().
    HomeScene& scene() const { return dynamic_cast<HomeScene&>(*app->scenes().currentScene()); }
    FileView& list() const { return *scene().fileView(); }
    // Tiles count from 1. In a long list tile(n) is null for rows far out of sight, so n has to be
    // a tile near the visible part.
    QPointF tileAt(int n) const { return centreOf(*list().tile(n)); }
    QPointF current() const { return centreOf(*scene().currentTile()); }
    QPointF iconAt(const QString& id) const { return centreOf(*scene().icon(id)); }

    void tap(QPointF at) { touch->tapAt(at.x(), at.y()); }
    // Steps past the glide after the release, so that no moving copy is left when the test counts
    // dragCopies(). A test that measures time from the drop itself calls touch->drag() directly.
    void dragTo(QPointF from, QPointF to) {
        touch->drag(from, to);
        step(HomeScene::kGlideMs + 50);
    }

    // A configuration file in a folder, as another copy of the application would write it.
    QString writeConfig(const QString& folder, const QString& name, const QString& description,
                        const QString& instrumentName = "Other Q7") {
        // Built from an instrument of its own, so the one under test stays as it is. The default
        // name differs from that of the instrument under test, which lets a test tell whether a
        // load took over the file's name.
        Instrument source;
        source.Description = description;
        source.InstrumentName = instrumentName;
        source.Train.Type = QString("uniform");
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The test goes on after a failed write.
        EXPECT_TRUE(configFile::saveTable(source.getSettings(), name, folder));
        return QDir(folder).filePath(name);
    }
    QStringList configFiles(const QString& folder) const {
        // The star after the suffix also catches the text copy, which ends in ".orvexq7.txt". The
        // files of a description, such as base.txt, lack the suffix and are not counted.
        return QDir(folder).entryList({"*.orvexq7*"}, QDir::Files);
    }
    QString documentsFolder() const { return QDir(homeDir()).filePath("Documents/Orvex Q7"); }

    // Links the instrument to a scripted stimulator that accepts every command.
    void connect() {
        peer = test::acceptEveryCommand(instrument());
        ASSERT_TRUE(peer);
        // Reads and drops what linking wrote, so the first sent() of a test holds only what the
        // test caused.
        sent();
    }
    // The settings and output commands written since the last call, status reads left out.
    std::vector<QString> sent() { return test::sentSettingsCommands(instrument(), *peer); }
    static bool has(const std::vector<QString>& commands, const QString& command) {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    // A stand-in program on PATH that logs its arguments, one a line.
    QString standIn(const QString& name, int code) {
        const QString log = QDir(homeDir()).filePath(name + ".log");
        const QString script = QDir(homeDir()).filePath("bin/" + name);
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\nexit %2\n")
                       .arg(log)
                       .arg(code)
                       .toUtf8());
        file.close();
        // A newly written file is not executable. Without this bit the script could not be started
        // by its name.
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeUser);
        return log;
    }
    static QStringList lines(const QString& path) {
        QFile file(path);
        // A missing file gives an empty list, not a failure, so a test can poll the log before the
        // program has started.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TopMenuBar& bar() const {
        TopMenuBar* found = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        EXPECT_TRUE(found);
        return *found;
    }
    QString statusLine() const { return bar().statusText().text(); }
    // The notice's action button, when it shows one.
    bool offersUndo() const {
        return bar().noticeAction().isVisible() && bar().noticeActionText().text() == "Undo";
    }

    std::optional<TouchDriver> touch;
    // Null until connect() has run, and sent() dereferences it. The fixture does not delete it.
    test::ScriptedTransport* peer = nullptr;
    // Filled by the opener set in SetUp(), in the order of the calls. That opener reports success
    // each time.
    std::vector<QString> opened;

private:
    QByteArray previousPath_;
    QByteArray previousTmp_;
};

TEST_F(HomeScreenTest, LinuxOffersThreeLocationsAndThreeSendIconsWithOneMark) {
    // ASSERT, because the helpers below dereference the icons: a missing one should end the test
    // here.
    for (const char* id :
         {"internalSave", "localExport", "dropbox", "email", "openNative", "describe"}) {
        ASSERT_TRUE(scene().icon(id)) << id;
    }
    // A location has a mark that is shown or hidden, while a send icon has none at all. So
    // "localExport" is checked for visibility and "email" for a null mark.
    EXPECT_TRUE(scene().mark("internalSave")->isVisible());
    EXPECT_FALSE(scene().mark("localExport")->isVisible());
    EXPECT_FALSE(scene().mark("email"));
    EXPECT_EQ(scene().locationDirectory(), dir.documents.path());
    EXPECT_EQ(scene().directoryText()->text(), dir.documents.path());
    EXPECT_EQ(scene().nameLabel()->text(), instrument().InstrumentName + ":");
    // The model is changed without a word to the scene. One frame is enough, so the label takes
    // its text from the instrument as frames pass.
    instrument().InstrumentName = "Bench 2";
    frame();
    EXPECT_EQ(scene().nameLabel()->text(), "Bench 2:");
    saveScreenshot("home_internal");

    tap(iconAt("localExport"));
    frame();
    EXPECT_EQ(appData().screens.fileview, "localExport");
    EXPECT_TRUE(scene().mark("localExport")->isVisible());
    EXPECT_FALSE(scene().mark("internalSave")->isVisible());
    EXPECT_EQ(scene().directoryText()->text(), documentsFolder());
    refresh();
    saveScreenshot("home_documents");
    tap(iconAt("dropbox"));
    frame();
    EXPECT_EQ(scene().directoryText()->text(), dir.path("dropboxTemp"));
    refresh();
    saveScreenshot("home_dropbox");
    // A send icon keeps the location and says what it is for.
    tap(iconAt("email"));
    frame();
    EXPECT_EQ(appData().screens.fileview, "dropbox");
    EXPECT_EQ(statusLine(), "Drag the current settings here to send them by e-mail.");

    // The chosen location does not outlast the scene: Dropbox was selected before leaving, and
    // coming back starts at internal storage again.
    leave();
    goHome();
    EXPECT_EQ(appData().screens.fileview, "internalSave");
    EXPECT_TRUE(scene().mark("internalSave")->isVisible());
}

TEST_F(HomeScreenTest, IconsDimWhilePressedAndSlidingOffCancels) {
    const QPointF at = iconAt("localExport");
    touch->pressAt(at.x(), at.y());
    EXPECT_DOUBLE_EQ(scene().icon("localExport")->opacity(), HomeScene::kPressedOpacity);
    // Forty units to the side lie outside the icon. The dimming ends at once, with the finger
    // still down, and the later release out there selects nothing.
    touch->moveTo(at.x() + 40, at.y());
    EXPECT_DOUBLE_EQ(scene().icon("localExport")->opacity(), 1);
    touch->releaseAt(at.x() + 40, at.y());
    EXPECT_EQ(appData().screens.fileview, "internalSave");
}

// The text copy's icon names the file manager of the system it runs on.
TEST(StorageIcons, TheTextCopyTooltipNamesThisSystemsFileManager) {
    // The platform name is passed in, so the texts of all four systems are checked on whichever
    // one runs the test. A platform without the "openNative" row gives an empty text.
    const auto tip = [](const char* platform) {
        for (const StorageOption& option : storageRowsFor(platform).send)
            if (option.id == "openNative") return option.toolTip;
        return QString();
    };
    EXPECT_EQ(tip("Mac OS X"), "Store settings in Finder.");
    EXPECT_EQ(tip("Win"), "Store settings as a text file and open it, as File Explorer would.");
    EXPECT_EQ(tip("Linux"),
              "Store settings as a text file and open it, as the file manager would.");
    EXPECT_EQ(tip("Android"), "");  // no text copy there
}

TEST_F(HomeScreenTest, IconsShowTheirTooltipsOnHover) {
    const QPointF at = iconAt("dropbox");
    touch->hoverTo(at.x(), at.y());
    frame();
    // The tip appears after the pointer has rested for kRestMs, so the hover and one frame alone
    // would not show it. The extra 100 ms keep the check off the exact limit.
    step(MenuTooltip::kRestMs + 100);
    EXPECT_EQ(scene().tooltip()->text(), "Store settings in Dropbox.");
    touch->hoverTo(at.x() + 200, at.y() - 300);
    frame();
    frame();
    EXPECT_EQ(scene().tooltip()->text(), "");
}

// Each case stores under its own description, "Store 1" to "Store 7". The file name starts with
// the description and a hyphen, which is how the loop finds the file of the present case among
// those of earlier ones.
TEST_F(HomeScreenTest, DraggingTheCurrentTileStoresWhereItIsDropped) {
    const QString mailLog = standIn("xdg-email", 0);
    struct Case {
        const char* label;
        QString location;  // selected first
        // A function and not a point, so the target is worked out at the drop, after the case's
        // location has been selected and the list refreshed.
        std::function<QPointF()> to;
        QString folder;
        QString said;  // in the status line; "%1" stands for the file's name
    };
    const QRectF area = scene().listArea();
    const std::vector<Case> cases = {
        {"into the list", "internalSave", [&] { return area.center(); }, dir.documents.path(),
         "Stored in internal storage"},
        {"into the list in Documents", "localExport", [&] { return area.center(); },
         documentsFolder(), "Stored in Documents/Orvex Q7"},
        {"onto internal storage", "dropbox", [&] { return iconAt("internalSave"); },
         dir.documents.path(), "Stored in internal storage"},
        {"onto Documents", "internalSave", [&] { return iconAt("localExport"); }, documentsFolder(),
         "Stored in Documents/Orvex Q7"},
        {"onto Dropbox", "internalSave", [&] { return iconAt("dropbox"); }, dir.path("dropboxTemp"),
         "Stored in Dropbox; uploading"},
        {"onto e-mail", "internalSave", [&] { return iconAt("email"); }, dir.path("emailTemp"),
         "A new e-mail holds %1"},
        {"onto the text copy", "internalSave", [&] { return iconAt("openNative"); },
         QDir(QDir::tempPath()).filePath("Orvex Q7"), "Opened the text copy %1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        instrument().Description = QString("Store %1").arg(++n);
        tap(iconAt(c.location));
        refresh();
        const int before = list().count();
        dragTo(current(), c.to());
        EXPECT_EQ(scene().dragCopies(), 0);
        // Looked up first because two of the status texts contain the file's name, which is not
        // known beforehand. For the other texts arg() finds no "%1" and leaves them as they are.
        QString name;
        for (const QString& file : configFiles(c.folder)) {
            if (file.startsWith(QString("Store %1-").arg(n))) name = file;
        }
        // The mail program answers on its own time.
        ASSERT_TRUE(test::waitUntil([&] {
            frame();
            return statusLine() == QString(c.said).arg(name);
        })) << statusLine().toStdString();
        bool found = false;
        for (const QString& name : configFiles(c.folder)) {
            if (name.startsWith(QString("Store %1-").arg(n))) found = true;
        }
        EXPECT_TRUE(found);
        refresh();
        // In the first two cases the target is the folder on show, so the list gains one tile. In
        // the others the file goes to a folder that is not listed, and the count says nothing
        // about it.
        if (QString(c.label).startsWith("into the list")) {
            EXPECT_EQ(list().count(), before + 1);
        }
    }
    // The e-mail went to the mail program, the copy to the desktop's opener.
    ASSERT_TRUE(test::waitUntil([&] {
        return lines(mailLog).size() == 4 &&
               QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
    }));
    EXPECT_EQ(lines(mailLog)[1], "Orvex Q7 Instrument Settings");
    // E-mail is the sixth case, hence "Store 6-". The log has one argument a line, so index 1 is
    // the subject and index 3 the path of the stored file.
    EXPECT_TRUE(lines(mailLog)[3].startsWith(dir.path("emailTemp/Store 6-")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].endsWith(".orvexq7.txt"));
    // The text copy goes below QDir::tempPath(), which follows TMPDIR, and SetUp() moved that
    // under the home folder.
    EXPECT_TRUE(opened[0].startsWith(homeDir()));
}

TEST_F(HomeScreenTest, DescribeWritesTextTableAndFiguresBesideANewConfigurationAndOpensTheFolder) {
    instrument().Description = "Describe me";
    dragTo(current(), iconAt("describe"));
    const QDir folder(dir.documents.path());
    const QStringList configs = configFiles(folder.path());
    ASSERT_EQ(configs.size(), 1);
    QString base = configs[0];
    ASSERT_TRUE(base.endsWith(".orvexq7"));
    // ".orvexq7" has eight characters. What remains is the base name that the configuration shares
    // with its .txt, .md, .svg and .png files.
    base.chop(8);
    // A file that cannot be opened reads as empty bytes. Each check below then fails by itself:
    // the texts differ, the XML ends too early and the image has width 0.
    auto read = [&](const char* suffix) {
        QFile file(folder.filePath(base + suffix));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The same text as orvexq7ctl describe prints.
    const auto described = describedInstrument(instrument().getSettings());
    EXPECT_EQ(QString::fromUtf8(read(".txt")), methodsParagraph(*described) + "\n");
    EXPECT_EQ(QString::fromUtf8(read(".md")), markdownTable(parameterRows(*described)));
    // The reader finds errors only as it goes, so the whole document is read before hasError() is
    // asked. The loop also ends on broken XML, since atEnd() turns true at an error.
    QXmlStreamReader svg(read(".svg"));
    while (!svg.atEnd()) svg.readNext();
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    const QImage png = QImage::fromData(read(".png"), "PNG");
    EXPECT_EQ(png.width(), kDescribePngWidth);
    EXPECT_GT(png.height(), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(QDir(opened[0]).absolutePath(), folder.absolutePath());
}

TEST_F(HomeScreenTest, DescribeIntoAMissingFolderWritesAndOpensNothing) {
    tap(iconAt("localExport"));
    // Set behind the screen's back, as if the folder had vanished after it was chosen. Describe
    // must neither create the folder nor open anything.
    myData().settings.activeDirectory = QDir(homeDir()).filePath("no/such/folder");
    frame();
    dragTo(current(), iconAt("describe"));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(QDir(homeDir()).exists("no/such/folder"));
}

// What counts is the finger's position, not the centre of the copy. If a tile 200 wide is held 90
// left of its centre, the copy's centre ends 90 to the right of the icon, and the store must still
// go to that icon.
TEST_F(HomeScreenTest, ADropLandsWhereTheFingerLiftsWhereverTheTileWasHeld) {
    standIn("xdg-email", 0);
    const QRectF tile = scene().currentTile()->contentBounds();
    struct Case {
        const char* label;
        QPointF held;  // from the tile's centre
        QString icon;
        QString folder;
    };
    const std::vector<Case> cases = {
        {"held near its left end", QPointF(-0.45 * tile.width(), 0), "email",
         dir.path("emailTemp")},
        {"held low", QPointF(0, 0.4 * tile.height()), "dropbox", dir.path("dropboxTemp")},
        {"held near its right end", QPointF(0.45 * tile.width(), 0), "localExport",
         documentsFolder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Counted anew for each case, so files that an earlier drop left in the folder do not
        // matter.
        const qsizetype before = configFiles(c.folder).size();
        dragTo(current() + c.held, iconAt(c.icon));
        EXPECT_EQ(configFiles(c.folder).size(), before + 1);
    }
    // Nothing went into the list's location on the way.
    EXPECT_TRUE(configFiles(dir.documents.path()).isEmpty());
    // Dropped where nothing takes it: nothing is stored.
    dragTo(current(), current() + QPointF(300, 0));
    EXPECT_TRUE(configFiles(dir.documents.path()).isEmpty());
    EXPECT_EQ(scene().dragCopies(), 0);
}

TEST_F(HomeScreenTest, AFailingStoreSaysWhyInTwoLinesForAsLongAsItTakesToRead) {
    myData().settings.activeDirectory = QDir(homeDir()).filePath("no/such/folder");
    struct Case {
        const char* label;
        QString description;
    };
    const std::vector<Case> cases = {
        {"short", "Ramp"},
        {"long", "Protocol - Current - 2026 - after the second pilot session in room 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        instrument().Description = c.description;
        // Not dragTo(): its glide steps would use up part of the notice's time and upset the two
        // limits checked below.
        touch->drag(current(), iconAt("localExport"));
        frame();
        // The message gives the folder relative to the home folder and not as a full path.
        const QString full =
            "Could not store \"" + c.description + "\": the folder no/such/folder is not there";
        const QString shown = statusLine();
        // In full where it fits, else the description shortened in the middle; never cut at
        // either end.
        EXPECT_TRUE(shown == full || shown.contains(QChar(0x2026))) << shown.toStdString();
        // Four characters are all of "Ramp" and the start of the long description, so this holds
        // whether or not the text was shortened.
        EXPECT_TRUE(shown.startsWith("Could not store \"" + c.description.left(4)));
        EXPECT_TRUE(shown.endsWith("\": the folder no/such/folder is not there"));
        EXPECT_TRUE(bar().statusText().fitsIn(shown, 2));
        // Shown for 4 s and 50 ms for each character.
        const qint64 showMs = StatusNotices::showMsFor(full);
        // The time follows from the full message even when a shortened one is shown. For "Ramp"
        // the message has 62 characters: 4000 + 50 * 62 = 7100 ms.
        EXPECT_EQ(showMs, 4000 + 50 * full.size());
        // The two steps end about 100 ms before and 100 ms after the limit, so a notice that goes
        // too early fails the first check and one that stays too long fails the second.
        step(double(showMs) - 100);
        EXPECT_EQ(statusLine(), shown);
        step(200);
        EXPECT_NE(statusLine(), shown);
    }
}

TEST_F(HomeScreenTest, DroppingAStoredTileLoadsItAtOnceKeepingTheName) {
    connect();
    const QString name = instrument().InstrumentName;
    writeConfig(dir.documents.path(), "a.orvexq7", "First");
    writeConfig(dir.documents.path(), "b.orvexq7", "Second");
    refresh();
    ASSERT_EQ(list().count(), 2);
    // The order of the two tiles is not assumed. With "b.orvexq7" at 1 the other tile is 3 - 1 =
    // 2, and with it at 2 the other is 1.
    const int second = list().entry(1).scan.filename == "b.orvexq7" ? 1 : 2;
    dragTo(tileAt(3 - second), current());
    frame();
    EXPECT_EQ(instrument().Description, "First");
    dragTo(tileAt(second), current());
    frame();
    saveScreenshot("home_loaded");
    // The screen shows the loaded settings now: no copy lies over the current tile, and the
    // tile, the banner and the status line name the file's settings.
    EXPECT_EQ(scene().dragCopies(), 0);
    EXPECT_FALSE(scene().needsCommit());
    EXPECT_EQ(instrument().Description, "Second");
    // The file carries the name "Other Q7", so an equal name here shows that the load left the
    // instrument's own name in place.
    EXPECT_EQ(instrument().InstrumentName, name);
    EXPECT_EQ(instrument().Train.Type, "uniform");
    EXPECT_EQ(scene().currentTile()->caption().text(), "Second");
    EXPECT_EQ(scene().banner()->value("Protocol")->text->text(), "Second");
    EXPECT_EQ(scene().banner()->value("Name")->text->text(), name);
    EXPECT_EQ(statusLine(), "Loaded \"Second\" into " + name);
    // What the file changes, sent to an output that stays stopped.
    const std::vector<QString> commands = sent();
    ASSERT_FALSE(commands.empty());
    EXPECT_FALSE(has(commands, "s a s"));
    EXPECT_FALSE(has(commands, "s a r"));
}

TEST_F(HomeScreenTest, APartialFileChangesOnlyWhatItNames) {
    connect();
    // These assignments change the model and write nothing to the link, so the single command
    // checked below comes from the load alone. The values are set before the snapshot so that it
    // contains them.
    instrument().event(1).Amp1 = 1234000;
    instrument().event(1).Amp2 = -1234000;  // a biphasic pulse's phases mirror each other
    instrument().Train.Type = QString("uniform");
    const QString description = instrument().Description;
    const SettingsSnapshot before = instrument().getSettings();
    QFile file(QDir(dir.documents.path()).filePath("partial.orvexq7"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The format is the header line followed by JSON. This file names one field of Train and
    // leaves out all others, and a missing field must mean "keep", not "reset to default".
    file.write(configFile::kHeader.toUtf8() + "\n{\"Train\":{\"Delay\":4242}}\n");
    file.close();
    refresh();
    ASSERT_EQ(list().count(), 1);
    dragTo(tileAt(1), current());
    frame();
    EXPECT_EQ(sent(), std::vector<QString>{"s m 7 1 4242"});

    // The expected state is the snapshot from before with the delay replaced. An empty list of
    // differences then covers all compared settings, not just the few checked by name.
    SettingsSnapshot expected = before;
    expected.Train->Delay = 4242;
    EXPECT_TRUE(compareSnapshots(expected, instrument().getSettings()).empty());
    EXPECT_EQ(instrument().event(1).Amp1, 1234000);
    EXPECT_EQ(instrument().Description, description);
}

TEST_F(HomeScreenTest, TheUploadButtonSendsEverySettingHereAsOnEveryScreen) {
    connect();
    tap(centreOf(*bar().button("upload")));
    frame();
    const std::vector<QString> commands = sent();
    ASSERT_FALSE(commands.empty());
    // The upload begins with the stop command even though the output was not set running, unlike a
    // load into a stopped output, which sends no stop.
    EXPECT_EQ(commands.front(), "s a s");
    EXPECT_EQ(sceneName(), sceneNames::home);
}

TEST_F(HomeScreenTest, ALoadStopsARunningOutputAndStartsItAgainAndLeavingSendsNothingMore) {
    connect();
    // Leaving without having loaded anything must write nothing, so the commands read further down
    // belong to the load.
    leave();
    EXPECT_TRUE(sent().empty());
    goHome();
    writeConfig(dir.documents.path(), "a.orvexq7", "Loaded");
    refresh();
    // A running output is stopped around what the file changes, and started again.
    instrument().running = true;
    dragTo(tileAt(1), current());
    frame();
    const std::vector<QString> commands = sent();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "s a s");
    EXPECT_EQ(commands.back(), "s a r");
    EXPECT_EQ(instrument().Description, "Loaded");
    leave();
    EXPECT_TRUE(sent().empty());
}

TEST_F(HomeScreenTest, AFileChangedOrRemovedAfterTheScanIsReadAgainAtTheDrop) {
    const QString path = writeConfig(dir.documents.path(), "a.orvexq7", "Old");
    refresh();
    // Written after the scan and not followed by refresh(), so the tile still stands for "Old".
    // The drop has to read the file again to arrive at "New".
    writeConfig(dir.documents.path(), "a.orvexq7", "New");
    dragTo(tileAt(1), current());
    EXPECT_EQ(instrument().Description, "New");

    // A value that no file holds, so any load from a remembered scan would show in the
    // description.
    instrument().Description = "Kept";
    QFile::remove(path);
    dragTo(tileAt(1), current());  // the list has not refreshed yet
    EXPECT_EQ(instrument().Description, "Kept");
    EXPECT_EQ(scene().dragCopies(), 0);
}

TEST_F(HomeScreenTest, AStoredTileDroppedOnAnIconStoresACopyThere) {
    writeConfig(dir.documents.path(), "a.orvexq7", "Copied");
    refresh();
    // The icon stands for the folder the file already lies in. The copy therefore needs a name of
    // its own, and the original must stay beside it.
    dragTo(tileAt(1), iconAt("internalSave"));
    const QStringList files = configFiles(dir.documents.path());
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files.contains("a.orvexq7"));
    EXPECT_EQ(scene().dragCopies(), 0);
    refresh();
    EXPECT_EQ(list().count(), 2);
}

TEST_F(HomeScreenTest, DocumentsFoldersLeadDownAndUp) {
    QDir(documentsFolder()).mkpath("sub");
    writeConfig(QDir(documentsFolder()).filePath("sub"), "inner.orvexq7", "Inner");
    tap(iconAt("localExport"));
    refresh();
    ASSERT_EQ(list().count(), 2);
    // The parent entry comes before the subfolder and both count as entries, so the first file in
    // a folder below the top has number 2. The parent entry has no delete button.
    EXPECT_EQ(list().entry(1).scan.filename, "..");
    EXPECT_EQ(list().entry(2).scan.filename, "sub");
    EXPECT_FALSE(list().deleteButton(1));
    tap(tileAt(2));
    EXPECT_EQ(myData().settings.activeDirectory, QDir(documentsFolder()).filePath("sub"));
    refresh();
    ASSERT_EQ(list().count(), 2);
    EXPECT_EQ(list().entry(2).scan.filename, "inner.orvexq7");
    EXPECT_EQ(scene().directoryText()->text(), QDir(documentsFolder()).filePath("sub"));
    // A folder tile does not move with the finger.
    touch->drag(tileAt(1), current());
    EXPECT_EQ(scene().dragCopies(), 0);
    // The touch still counts as choosing the folder, although the finger moved away: tile 1 is
    // "..", so the location goes up from "sub".
    EXPECT_EQ(myData().settings.activeDirectory, documentsFolder());
    // The internal store lists no folders.
    tap(iconAt("internalSave"));
    QDir(dir.documents.path()).mkpath("inside");
    refresh();
    for (int n = 1; n <= list().count(); ++n) EXPECT_FALSE(list().entry(n).scan.isDir);
}

TEST_F(HomeScreenTest, DeleteMovesTheFileToTheTrashAndUndoBringsItBack) {
    const QString path = writeConfig(dir.documents.path(), "gone.orvexq7", "Gone");
    // The desktop trash keeps its files in Trash/files below XDG_DATA_HOME, which SetUp() placed
    // inside the home folder, so the user's real trash is left alone.
    const QString trashed = QDir(homeDir()).filePath(".local/share/Trash/files/gone.orvexq7");
    refresh();
    ASSERT_EQ(list().count(), 1);
    tap(centreOf(*list().deleteButton(1)));
    frame();
    EXPECT_EQ(list().count(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(trashed));
    EXPECT_EQ(statusLine(), "Moved gone.orvexq7 to the trash");
    EXPECT_TRUE(offersUndo());
    saveScreenshot("home_undo");

    tap(centreOf(bar().noticeAction()));
    frame();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(trashed));
    EXPECT_EQ(statusLine(), "gone.orvexq7 is back");
    EXPECT_FALSE(offersUndo());
    refresh();
    ASSERT_EQ(list().count(), 1);

    // The offer lasts 8 s, then the file stays in the trash.
    tap(centreOf(*list().deleteButton(1)));
    step(HomeScene::kUndoMs - 100);
    EXPECT_TRUE(offersUndo());
    step(200);
    EXPECT_FALSE(offersUndo());
    EXPECT_TRUE(QFileInfo::exists(trashed));
}

TEST_F(HomeScreenTest, WithoutATrashDeletingAsksFirstAndAKeptCopyCanBringItBack) {
    // Both the folder and the variable have to go, or the trash under the home folder would still
    // be found. TearDown() unsets the variable once more, which does no harm.
    QDir(QDir(homeDir()).filePath(".local")).removeRecursively();
    qunsetenv("XDG_DATA_HOME");
    const QString path = writeConfig(dir.documents.path(), "gone.orvexq7", "Gone");
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    refresh();
    // The answers are indexes into the alert's buttons: 0 is "Cancel", 1 is "Delete". Cancel comes
    // first because it must leave the file in place, which the count at the start of the second
    // pass confirms.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "cancelled" : "agreed");
        ASSERT_EQ(list().count(), 1);
        tap(centreOf(*list().deleteButton(1)));
        const std::vector<Alert*> alerts = app->stage().pendingAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "Orvex Q7");
        EXPECT_TRUE(alerts[0]->message().contains("gone.orvexq7"));
        EXPECT_TRUE(alerts[0]->message().contains("brought back only in the next 8 seconds"));
        EXPECT_EQ(alerts[0]->buttons(), (QStringList{"Cancel", "Delete"}));
        // Checked while the alert is still open: the file may go only after the answer, not when
        // the question appears.
        EXPECT_TRUE(QFileInfo::exists(path)) << "deleted before the answer";
        alerts[0]->answer(answer);
        refresh();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(list().count(), 0);
    // No stand-in trash in the working folder either.
    EXPECT_TRUE(QDir(dir.documents.path()).entryList({"files", "info", "Trash"}).isEmpty());
    EXPECT_EQ(statusLine(), "Deleted gone.orvexq7");
    ASSERT_TRUE(offersUndo());
    tap(centreOf(bar().noticeAction()));
    // Opens by name again, so this reads the file that Undo put back. Comparing bytes shows that
    // it returned unchanged, not merely that some file has the name.
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), bytes);
    refresh();
    EXPECT_EQ(list().count(), 1);
}

TEST_F(HomeScreenTest, AnUndoNeverReplacesAFileThatCameMeanwhile) {
    const QString path = writeConfig(dir.documents.path(), "gone.orvexq7", "Gone");
    refresh();
    tap(centreOf(*list().deleteButton(1)));
    frame();
    // A new file takes the freed name while the offer to undo still stands. Undo then has to give
    // way, because putting the old file back would destroy the newer one.
    writeConfig(dir.documents.path(), "gone.orvexq7", "Newer");
    tap(centreOf(bar().noticeAction()));
    frame();
    EXPECT_EQ(statusLine(),
              "Could not bring gone.orvexq7 back: a file of that name is there again");
    EXPECT_EQ(configFile::read(path)->Description, "Newer");
}

TEST_F(HomeScreenTest, TwoStoresInOneSecondMakeTwoFilesAndDescribeTakesTheNextFreeName) {
    instrument().Description = "Twice";
    // However fast: the second store never replaces the first.
    for (int i = 0; i < 3; ++i) dragTo(current(), iconAt("internalSave"));
    dragTo(current(), iconAt("describe"));
    const QStringList files = configFiles(dir.documents.path());
    // Three stores and one description make four configurations. A store that reused a name would
    // replace an earlier file and lower the count.
    EXPECT_EQ(files.size(), 4) << files.join(", ").toStdString();
    for (const QString& file : files) EXPECT_TRUE(configFile::read(dir.path(file)));
    QStringList descriptions = QDir(dir.documents.path()).entryList({"*.txt"}, QDir::Files);
    EXPECT_EQ(descriptions.size(), 1);
}

TEST_F(HomeScreenTest, TheDocumentsLocationSaysWhenThereIsNoDocumentsFolder) {
    writeConfig(dir.documents.path(), "internal.orvexq7", "Internal");
    // Removes Documents itself and not just the application's folder in it. The failed store below
    // shows that a missing Documents folder is reported, not created.
    QDir(QDir(homeDir()).filePath("Documents")).removeRecursively();
    tap(iconAt("localExport"));
    refresh();
    frame();
    // Neither an empty folder line nor the internal store's tiles.
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(
        scene().directoryText()->text().startsWith("No Documents folder: Documents is "
                                                   "not there"))
        << scene().directoryText()->text().toStdString();
    saveScreenshot("home_no_documents");
    dragTo(current(), scene().listArea().center());
    frame();
    EXPECT_TRUE(statusLine().startsWith("Could not store")) << statusLine().toStdString();

    // A Documents folder that comes later gets its "Orvex Q7" folder at the next store.
    QDir(homeDir()).mkpath("Documents");
    dragTo(current(), scene().listArea().center());
    frame();
    EXPECT_EQ(statusLine(), "Stored in Documents/Orvex Q7");
    EXPECT_EQ(configFiles(documentsFolder()).size(), 1);
    refresh();
    EXPECT_EQ(scene().directoryText()->text(), documentsFolder());
}

TEST_F(HomeScreenTest, FolderTilesShowAFolderAndLongDescriptionsStayOnTheirTile) {
    QDir(documentsFolder()).mkpath("sub");
    writeConfig(
        documentsFolder(), "long.orvexq7",
        QString("A very long description that goes on and on ") +
            QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x94\xAC\xF0\x9F\xA7\xA0 and on and on"));
    tap(iconAt("localExport"));
    refresh();
    // The three entries are "..", "sub" and the file, so tiles 1 and 2 are folders and tile 3
    // carries the long caption.
    ASSERT_EQ(list().count(), 3);
    saveScreenshot("home_folders");
    for (int n = 1; n <= 2; ++n) {
        PulseGlyph& folder = *list().tile(n);
        EXPECT_TRUE(list().entry(n).scan.isDir);
        EXPECT_NE(folder.outline().fill(), Paint::none()) << "a folder tile is filled";
        EXPECT_TRUE(folder.pulse().lastMapping().points.empty()) << "no waveform";
    }
    EXPECT_EQ(list().tile(1)->caption().text(), "Up: parent folder");
    const PulseGlyph& file = *list().tile(3);
    const QRectF caption = file.caption().contentBounds();
    // The caption may take at most half the height of the tile's outline and must lie wholly
    // inside it, however long the description is.
    EXPECT_LE(caption.height(), file.outline().contentBounds().height() / 2);
    EXPECT_TRUE(file.outline().contentBounds().contains(caption));
}

TEST_F(HomeScreenTest, LeavingALongFolderShowsTheNextAtOnceAndReleasesTheOldListOverFrames) {
    Instrument source;
    // Encoded once and written under 450 names, since the test depends on the number of entries
    // and not on their content. The padded numbers run from p000 to p449.
    const QByteArray bytes = configFile::encode(source.getSettings());
    for (int i = 0; i < 450; ++i) {
        QFile file(dir.path(QString("p%1.orvexq7").arg(i, 3, 10, QChar('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    refresh();
    ASSERT_EQ(list().count(), 450);
    QTemporaryDir empty;
    // Called directly, without waiting for a refresh. The old entries leave the list at once but
    // are handed over for release, so the switch itself does not pay for 450 of them.
    list().regenerateView(empty.path());
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(list().retiringCount(), 450);
    frame();
    EXPECT_LT(list().retiringCount(), 450);
    // With the frame above this makes eleven, so on average at least 450 / 11, about 41 entries,
    // have to be released in each frame.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(list().retiringCount(), 0);
}

TEST_F(HomeScreenTest, WithFiveThousandFilesOnlyTheTilesInSightWorkEachFrame) {
    Instrument source;
    const QByteArray bytes = configFile::encode(source.getSettings());
    for (int i = 0; i < 5000; ++i) {
        QFile file(dir.path(QString("p%1.orvexq7").arg(i, 4, 10, QChar('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    refresh();
    ASSERT_EQ(list().count(), 5000);
    frame();
    // Two tiles a row; the rows the list shows, and one cut at either edge.
    const int inSight = list().tilesUpdatedLastFrame();
    EXPECT_GT(inSight, 0);
    // Nine rows of two tiles give at most 18 updates a frame, however many files there are. The
    // limit for tiles made allows ten more rows on either side: 2 * (9 + 20) = 58.
    EXPECT_LE(inSight, 2 * 9);
    // Only the rows around those in sight have tiles at all, wherever the list stands.
    EXPECT_LE(list().tilesMade(), 2 * (9 + 2 * 10));
    EXPECT_TRUE(list().tile(1));
    EXPECT_FALSE(list().tile(5000));
    // Scrolling down makes the offset negative. At 500 rows of two, the top of the view is at tile
    // 1001, far beyond the ten spare rows, so tile 1 must have been given up.
    list().scrollView().setContentOffset(QPointF(0, -500 * list().tileHeight()));
    frame();
    EXPECT_LE(list().tilesUpdatedLastFrame(), 2 * 9);
    EXPECT_GT(list().tilesUpdatedLastFrame(), 0);
    EXPECT_LE(list().tilesMade(), 2 * (9 + 2 * 10));
    EXPECT_FALSE(list().tile(1));
    // A tile that comes back in sight is made afresh and shows its file.
    list().scrollView().scrollToStart();
    frame();
    // ASSERT, because tile 1 was null a moment ago and is dereferenced on the next line.
    ASSERT_TRUE(list().tile(1));
    EXPECT_EQ(list().tile(1)->name(), list().entry(1).scan.filename);
}

TEST_F(HomeScreenTest, PipesDevicesSocketsAndLinksAreListedAsNothingAndFramesGoOn) {
    const QString good = writeConfig(dir.documents.path(), "good.orvexq7", "Good");
    const QString pipe = dir.path("fifo.orvexq7");
    ASSERT_TRUE(test::makePipe(pipe));
    ASSERT_TRUE(test::makeSocket(dir.path("socket.orvexq7")));
    ASSERT_TRUE(QFile::link(good, dir.path("link.orvexq7")));
    test::makeDevice(dir.path("device.orvexq7"));  // where the system allows one
    // Opening a pipe to read blocks until somebody writes to it, so a scan that opened this one
    // would hold up the frames. The watchdog reports such a wait, and the frame count below checks
    // for it from the other side.
    test::PipeWatchdog watchdog(pipe);
    const qint64 frames = app->stage().clock().frameCount();
    for (int i = 0; i < 3; ++i) refresh();
    EXPECT_FALSE(watchdog.fired()) << "the screen waited on the pipe";
    // Asks for at least one frame in 20 ms over three refresh periods. With a period of 1000 ms
    // that would be 150 frames.
    EXPECT_GE(app->stage().clock().frameCount() - frames, 3 * HomeScene::kRefreshMs / 20);
    ASSERT_EQ(list().count(), 1);
    EXPECT_EQ(list().entry(1).scan.filename, "good.orvexq7");
    // What stands in the folder is no reason to stop: the screen still stores.
    const qsizetype stored = configFiles(dir.documents.path()).size();
    dragTo(current(), iconAt("internalSave"));
    EXPECT_EQ(configFiles(dir.documents.path()).size(), stored + 1);
}

TEST_F(HomeScreenTest, AFileWhoseSettingsCannotBeReadIsGreyedAndDroppingItChangesNothing) {
    connect();
    const QByteArray header = configFile::kHeader.toUtf8() + "\n";
    // The first file breaks off inside a JSON string. The second is well formed, but its text
    // alone is 2 << 20 = 2097152 bytes, above the 1 MB limit. So the two fail for different
    // reasons, and each must give its own.
    const std::vector<std::pair<QString, QByteArray>> files{
        {"broken.orvexq7", header + "{ \"Description\": \"Brok"},
        {"large.orvexq7", header + "{\"Description\": \"" + QByteArray(2 << 20, 'l') + "\"}"}};
    const std::map<QString, QString> why{{"broken.orvexq7", "its settings do not decode"},
                                         {"large.orvexq7", "larger than 1 MB"}};
    for (const auto& [name, bytes] : files) {
        QFile file(dir.path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    refresh();
    ASSERT_EQ(list().count(), 2);
    const QString before = instrument().Description;
    for (int n = 1; n <= 2; ++n) {
        // The name is taken from the entry, so the test does not depend on the order in which the
        // two files are listed.
        const QString name = list().entry(n).scan.filename;
        SCOPED_TRACE(name.toStdString());
        EXPECT_DOUBLE_EQ(list().tile(n)->outline().opacity(), FileView::kUnreadableOpacity);
        EXPECT_DOUBLE_EQ(list().tile(n)->caption().opacity(), 1);
        EXPECT_EQ(list().tile(n)->caption().text(), name + " cannot be read");
        // The current tile would load the file and the icon would copy it. Both have to refuse it
        // with the same message.
        for (const QPointF target : {current(), iconAt("internalSave")}) {
            // Without this the message of the previous drop could still be showing and satisfy the
            // check, even if this drop said nothing.
            StatusNotices::clear();
            dragTo(tileAt(n), target);
            frame();
            EXPECT_FALSE(scene().needsCommit());
            EXPECT_EQ(scene().dragCopies(), 0);
            TopMenuBar* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->statusText().text(), name + " cannot be read: " + why.at(name));
        }
    }
    EXPECT_EQ(configFiles(dir.documents.path()).size(), 2);
    leave();
    EXPECT_TRUE(sent().empty()) << "neither stopped nor started";
    EXPECT_EQ(instrument().Description, before);
}

TEST_F(HomeScreenTest, ElevenEntriesScrollByKeysAndTrack) {
    for (int i = 1; i <= 10; ++i) {
        writeConfig(dir.documents.path(), QString("p%1.orvexq7").arg(i), QString("P%1").arg(i));
    }
    refresh();
    // Ten entries are five rows of two and fit, so the list is locked and the key below has no
    // effect. The eleventh entry begins a sixth row, and that unlocks it.
    EXPECT_TRUE(list().scrollView().isLocked());
    touch->keyPress(Qt::Key_Down);
    step(200);
    EXPECT_DOUBLE_EQ(list().scrollView().contentOffset().y(), 0);

    writeConfig(dir.documents.path(), "p11.orvexq7", "P11");
    refresh();
    ASSERT_EQ(list().count(), 11);
    ScrollView& view = list().scrollView();
    EXPECT_FALSE(view.isLocked());
    const double thumbTop = scene().thumb()->y();
    touch->keyPress(Qt::Key_Down);
    step(HomeScene::kKeyScrollMs + HomeScene::kBounceMs + 50);
    // Offsets run from 0 at the start down to the negative minOffset() at the end. After the
    // bounce time the list must rest between the two, and the thumb moves down as the offset
    // falls.
    EXPECT_LT(view.contentOffset().y(), 0);
    EXPECT_GE(view.contentOffset().y(), view.minOffset() - 0.001);
    EXPECT_GT(scene().thumb()->y(), thumbTop);
    // Two presses up for one down: however far they carry the list, it has to settle exactly at
    // the start again.
    touch->keyPress(Qt::Key_Up);
    touch->keyPress(Qt::Key_Up);
    step(HomeScene::kKeyScrollMs + HomeScene::kBounceMs + 50);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 0);
    EXPECT_DOUBLE_EQ(scene().thumb()->y(), thumbTop);

    // The track: the finger's height sets the offset, then it springs back within the ends.
    const QRectF track = scene().track()->contentBounds();
    touch->pressAt(track.center().x(), track.top() + 5);
    touch->moveTo(track.center().x(), track.bottom() - 2);
    // While the finger is down the offset may pass the end. Only after the release does it spring
    // back, so the check for minOffset() waits for the bounce.
    EXPECT_LT(view.contentOffset().y(), view.minOffset());
    touch->releaseAt(track.center().x(), track.bottom() - 2);
    step(HomeScene::kBounceMs + 50);
    EXPECT_NEAR(view.contentOffset().y(), view.minOffset(), 0.001);
    frame();
    EXPECT_NEAR(scene().thumb()->y(), track.bottom() - scene().thumb()->height(), 0.001);
}

TEST_F(HomeScreenTest, TheListIsRebuiltOnlyWhenTheListingChanges) {
    writeConfig(dir.documents.path(), "a.orvexq7", "A");
    refresh();
    PulseGlyph* tile = list().tile(1);
    refresh();
    refresh();
    // The same pointer after two more scans of an unchanged folder means that the tile was kept
    // and not made anew.
    EXPECT_EQ(list().tile(1), tile);
    EXPECT_FALSE(tile->isRemoved());
}

TEST_F(HomeScreenTest, ADragInProgressFollowsTheFinger) {
    writeConfig(dir.documents.path(), "a.orvexq7", "Dragged");
    refresh();
    const QPointF from = tileAt(1);
    // Held 30 to the right of the centre. The finger then moves by (100, 120), and the copy's
    // centre has to move by the same amount, keeping the 30 between them and not jumping to the
    // finger.
    touch->pressAt(from.x() + 30, from.y());
    touch->moveTo(from.x() + 130, from.y() + 120);
    ASSERT_EQ(scene().dragCopies(), 1);
    const QPointF copy = centreOf(*scene().dragLayer()->child(0));
    EXPECT_NEAR(copy.x(), from.x() + 100, 0.5);
    EXPECT_NEAR(copy.y(), from.y() + 120, 0.5);
    saveScreenshot("home_drag");
    touch->releaseAt(from.x() + 130, from.y() + 120);
    EXPECT_EQ(scene().dragCopies(), 0);
}

// ---- The banner in its home form --------------------------------------------------------

QPointF boxOf(const Banner& banner, const QString& id) {
    const Banner::Value* value = banner.value(id);
    EXPECT_NE(value, nullptr) << id.toStdString();
    return value ? value->rect->contentBounds().center() : QPointF();
}

TEST_F(HomeScreenTest, TheBannerShowsTheHomeRowsClearOfTheList) {
    Banner* banner = scene().banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->screen(), BannerScreen::Home);
    instrument().InstrumentName = "Bench Q7";
    instrument().Config.Trigger = QString("falling");
    // The setting holds the lower-case word, and the banner shows it with a capital letter.
    frame();
    EXPECT_EQ(banner->value("Name")->text->text(), "Bench Q7");
    EXPECT_EQ(banner->value("Trigger")->text->text(), "Falling");
    EXPECT_EQ(banner->value("Delay"), nullptr);
    // The panel leaves the list, its folder line, the icons and the current tile free.
    std::vector<QRectF> content = {scene().listArea(), scene().currentTile()->contentBounds(),
                                   scene().nameLabel()->contentBounds()};
    for (const char* id :
         {"internalSave", "localExport", "dropbox", "email", "openNative", "describe"}) {
        // With all six icons there are nine areas, and each of the six rows below is compared with
        // every one of them, which makes 54 pairs.
        if (scene().icon(id)) content.push_back(scene().icon(id)->contentBounds());
    }
    for (const char* id : {"Name", "Protocol", "Per/Freq", "Mode", "Output", "Amp. Step"}) {
        const QRectF box = banner->value(id)->rect->contentBounds();
        for (const QRectF& area : content) EXPECT_FALSE(box.intersects(area)) << id;
    }
    saveScreenshot("home_banner");
}

TEST_F(HomeScreenTest, ACycledRowSendsItsSettingAlone) {
    connect();
    // Set after connect(), which has emptied the record, so the stop and start below belong to the
    // tap.
    instrument().running = true;
    tap(boxOf(*scene().banner(), "Trigger"));
    EXPECT_EQ(instrument().Config.Trigger, "falling");
    frame();
    // A running output is stopped and started again around it.
    EXPECT_EQ(sent(), (std::vector<QString>{"s a s", "s m 0 2 1", "s a r"}));
    // Showing frequencies changes nothing the output plays.
    tap(boxOf(*scene().banner(), "Per/Freq"));
    frame();
    EXPECT_EQ(sent(), std::vector<QString>{"s m 1 0 0"});
}

TEST_F(HomeScreenTest, AStepSizeFromTheKeypadSendsNothing) {
    connect();
    tap(boxOf(*scene().banner(), "Time Step"));
    // The keypad opens as an overlay that fades in, so the keys are pressed after the fade. The
    // same wait follows "OK", before the result is read.
    step(KeyboardScene::kFadeMs + 50);
    auto* overlay = dynamic_cast<KeyboardScene*>(app->scenes().overlay());
    ASSERT_NE(overlay, nullptr);
    for (const char* label : {"5", "OK"}) {
        tap(overlay->keypad()->key(label)->face().contentBounds().center());
    }
    step(KeyboardScene::kFadeMs + 50);
    // Step sizes belong to the application's own settings and not to the instrument's, so there is
    // nothing to send.
    EXPECT_EQ(myData().settings.timeSteps, 5);
    EXPECT_TRUE(sent().empty());
}

TEST_F(HomeScreenTest, ACodeWithoutANameShowsRedUntilACycleReplacesIt) {
    connect();
    // The peer answers with an echo, a value and "*". A read that begins with "g m " gets 7 as its
    // value, and any other command gets its own last word: "s m 0 2 1" is answered with "1".
    peer->responder = [](const QByteArray& command) {
        QList<QByteArray> reply{command};
        reply << (command.startsWith("g m ") ? "7" : command.split(' ').last()) << "*";
        return reply;
    };
    // Reads the trigger from the peer. The 7 has no name, so the setting keeps it as "#7". The
    // call to sent() that follows drops what this exchange wrote.
    instrument().Config.getTrigger();
    sent();
    ASSERT_EQ(instrument().Config.Trigger, "#7");
    frame();
    // A reference, held across the tap below: the later checks see the same text object change its
    // content and colour.
    const Text& text = *scene().banner()->value("Trigger")->text;
    EXPECT_EQ(text.text(), "#7");
    EXPECT_EQ(text.style().color, panelStyle::kDangerText);

    tap(boxOf(*scene().banner(), "Trigger"));
    // An unnamed code has no successor in the cycle, so the tap goes to "rising". From the
    // instrument's initial trigger, the same tap gives "falling" in the test above.
    EXPECT_EQ(instrument().Config.Trigger, "rising");
    frame();
    EXPECT_EQ(text.text(), "Rising");
    EXPECT_NE(text.style().color, panelStyle::kDangerText);
}

}  // namespace
}  // namespace orvex
