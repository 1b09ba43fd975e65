#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include "app/browser/file_view.h"
#include "app/browser/storage_locations.h"
#include "app/charts/pulse_glyph.h"
#include "app/scenes/home_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/files/cloud_copy.h"
#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/format/dprint.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/image.h"
#include "display/rect.h"
#include "display/text.h"
#include "display/touch_driver.h"
#include "dropbox/dropbox_folders.h"
#include "dropbox/dropbox_store.h"
#include "dropbox/token_store.h"
#include "support/dropbox_stand_in.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

using test::waitUntil;

// Takes an object's local origin as its centre and maps it to the content coordinates that touches
// use.
QPointF centreOf(const DisplayObject& object) {
    return object.localToContent(QPointF(0, 0));
}

QByteArray configuration(const QString& description) {
    SettingsSnapshot snapshot;
    snapshot.Description = description;
    return configFile::encode(snapshot);
}

// The home screen with no "Dropbox" folder in the home, so the Dropbox location goes through the
// web client, here pointed at the stand-in with tokens in memory. The debug trace is on and kept.
class HomeDropboxTest : public test::AppTest {
protected:
    void SetUp() override {
        standIn.accessToken = "sl.home-secret";
        standIn.refreshToken = "refresh-home-secret";
        store.tokens = {standIn.accessToken, standIn.refreshToken};
        standIn.exportHosts();
        // The client gets a pointer to the fixture's token store, and its browser call only
        // records the address and reports success.
        makeCloudStore = [this] {
            dropbox::DropboxStoreSetup setup;
            setup.appKey = standIn.appKey;
            setup.tokens = &store;
            setup.openUrl = [this](const QUrl& url) {
                opened.push_back(url);
                return true;
            };
            return std::make_unique<dropbox::DropboxStore>(std::move(setup));
        };
        start();
        // No test opens a real program.
        exportFunctions::setOpener([this](const QString& path) {
            openedFiles << path;
            return true;
        });
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        setDebugPrint(true);
        setDprintSink([this](const QString& line) { trace << line; });
        touch.emplace(app->stage());
        app->scenes().gotoScene(sceneNames::home, sceneChange("cut", 0));
        frame();
        ASSERT_EQ(sceneName(), sceneNames::home);
        // A real "Dropbox" folder in the home would bypass the web client, and the tests below
        // would then say nothing about it.
        ASSERT_TRUE(storageLocations::throughStore());
    }
    void TearDown() override {
        setDprintSink({});
        app.reset();
        test::DropboxStandIn::clearHosts();
    }

    void frame() { step(FrameClock::kFrameMs); }
    HomeScene& scene() const { return dynamic_cast<HomeScene&>(*app->scenes().currentScene()); }
    FileView& list() const { return *scene().fileView(); }
    // Empty when the current scene has no menu bar, so a comparison fails with a message instead
    // of crashing.
    QString status() const {
        TopMenuBar* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        return bar ? bar->statusText().text() : QString();
    }
    void tap(QPointF at) { touch->tapAt(at.x(), at.y()); }
    // List entries are numbered from 1. The names are sorted so that the checks do not depend on
    // the order on screen.
    QStringList listed() const {
        QStringList names;
        for (int n = 1; n <= list().count(); ++n) names << list().entry(n).scan.filename;
        names.sort();
        return names;
    }
    // Only configuration files count here. The sync state file and the text and picture files
    // written beside a description are filtered out.
    QStringList localCopy() const {
        return QDir(dropbox::tempDirectory()).entryList({"*.orvexq7"}, QDir::Files, QDir::Name);
    }
    // Runs frames until `done` holds, letting the network answer in between.
    template <typename Done>
    bool framesUntil(Done done) {
        // Steps one frame before each check, because the list, the status and the progress display
        // change only as the application runs.
        return waitUntil([&] {
            frame();
            return done();
        });
    }
    void selectDropbox() {
        tap(centreOf(*scene().icon("dropbox")));
        frame();
    }
    // Waits for the refresh under way (or a new one) to end.
    CloudResult refreshed() {
        // The callback fills this in once the refresh ends. If it never does within the wait, the
        // expectation fails and the caller gets a default result.
        std::optional<CloudResult> got;
        storageLocations::refreshCloud([&got](const CloudResult& r) { got = r; });
        EXPECT_TRUE(framesUntil([&] { return got.has_value(); }));
        return got.value_or(CloudResult{});
    }
    Instrument& instrument() const { return myData().orvexMaster->current(); }

    test::DropboxStandIn standIn;
    dropbox::MemoryTokenStore store;
    std::vector<QUrl> opened;
    QStringList openedFiles;
    QStringList trace;
    std::optional<TouchDriver> touch;
};

// Goes through a whole round: two files come down, a dropped tile goes up, and a deleted file
// disappears on both sides. The end checks that the tokens leaked into neither files nor trace.
TEST_F(HomeDropboxTest, RefreshStoreAndDeleteKeepTheAppFolderInStep) {
    standIn.files = {{"alpha.orvexq7", configuration("Alpha")},
                     {"beta.orvexq7", configuration("Beta")}};
    selectDropbox();
    EXPECT_EQ(scene().locationDirectory(), dropbox::tempDirectory());
    ASSERT_TRUE(framesUntil([&] { return list().count() == 2; }));
    EXPECT_EQ(listed(), QStringList({"alpha.orvexq7", "beta.orvexq7"}));
    EXPECT_TRUE(opened.empty()) << "a stored token needs no browser";

    // A store lists at once and uploads half a second later.
    touch->drag(centreOf(*scene().currentTile()), scene().listArea().center());
    step(HomeScene::kGlideMs + 50);
    const QStringList stored = localCopy();
    ASSERT_EQ(stored.size(), 3);
    QString made;
    for (const QString& name : stored) {
        if (!standIn.files.contains(name)) made = name;
    }
    ASSERT_FALSE(made.isEmpty());
    // Marks where the requests caused by the store begin. Until the file has arrived, only uploads
    // may follow, with no fresh listing or download in between.
    const qsizetype before = standIn.requests.size();
    EXPECT_TRUE(scene().uploadProgress()->isVisible());
    saveScreenshot("home_dropbox_uploading");
    ASSERT_TRUE(framesUntil([&] { return standIn.files.contains(made); }));
    for (qsizetype i = before; i < qsizetype(standIn.requests.size()); ++i) {
        EXPECT_EQ(standIn.requests[size_t(i)].path, "/2/files/upload");
    }
    ASSERT_TRUE(framesUntil([&] { return !scene().uploadProgress()->isVisible(); }));
    EXPECT_TRUE(framesUntil([&] { return list().count() == 3; }));

    // A delete removes the local copy at once and the file in Dropbox too.
    int alpha = 0;
    // The delete button is addressed by entry number, which depends on the list's order, so the
    // number is looked up by file name.
    for (int n = 1; n <= list().count(); ++n) {
        if (list().entry(n).scan.filename == "alpha.orvexq7") alpha = n;
    }
    ASSERT_GT(alpha, 0);
    tap(centreOf(*list().deleteButton(alpha)));
    EXPECT_FALSE(localCopy().contains("alpha.orvexq7"));
    ASSERT_TRUE(framesUntil([&] { return !standIn.files.contains("alpha.orvexq7"); }));
    QStringList left = {"beta.orvexq7", made};
    left.sort();
    EXPECT_EQ(listed(), left);
    EXPECT_TRUE(standIn.problems.isEmpty()) << standIn.problems.join("; ").toStdString();

    // The tokens live in the store only: not in the documents, the home or the trace.
    ASSERT_FALSE(trace.isEmpty());
    // An empty trace would pass this check without proving anything, hence the assertion before
    // it. The search covers hidden files and subfolders as well.
    for (const QString& secret : {standIn.accessToken, standIn.refreshToken}) {
        EXPECT_FALSE(trace.join('\n').contains(secret));
        for (const QString& root : {dir.documents.path(), qEnvironmentVariable("HOME")}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
                EXPECT_FALSE(file.readAll().contains(secret.toUtf8()))
                    << file.fileName().toStdString();
            }
        }
    }
}

// With no stored tokens, choosing the location opens the sign-in page. The wait ends when the
// address has been recorded, and from then on the cancel control must be visible.
TEST_F(HomeDropboxTest, ASignInWaitingShowsCancelSignInAndATapCancelsIt) {
    store.tokens = {};
    EXPECT_FALSE(scene().cancelSignIn()->isVisible());
    selectDropbox();
    ASSERT_TRUE(framesUntil([&] { return !opened.empty(); }));
    ASSERT_TRUE(scene().cancelSignIn()->isVisible());
    saveScreenshot("home_dropbox_sign_in");

    tap(centreOf(*scene().cancelSignIn()));
    frame();
    EXPECT_FALSE(storageLocations::signingIn());
    EXPECT_FALSE(scene().cancelSignIn()->isVisible());
    EXPECT_EQ(status(), "Dropbox: sign-in cancelled");
    EXPECT_EQ(list().count(), 0);
}

TEST_F(HomeDropboxTest, AStoreWithoutAConnectionSaysSoAndIsNotReportedDone) {
    // The client is made on first use: point it at a port where nothing listens.
    QTcpServer closed;
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it is refused at once instead of timing out.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString dead = QString("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // These replace the addresses set in SetUp(). It works only because nothing has used the cloud
    // client yet in this test.
    for (const char* host : {"WEB", "API", "CONTENT"}) {
        qputenv(QByteArray("ORVEXQ7_DROPBOX_") + host + "_URL", dead.toUtf8());
    }
    // Dropping the tile on the icon stores into the Dropbox location without selecting it first.
    touch->drag(centreOf(*scene().currentTile()), centreOf(*scene().icon("dropbox")));
    step(HomeScene::kGlideMs + 50);
    EXPECT_EQ(localCopy().size(), 1);
    EXPECT_TRUE(scene().uploadProgress()->isVisible());
    ASSERT_TRUE(framesUntil([&] { return !scene().uploadProgress()->isVisible(); }));
    // The failure follows the answer to the drop, once that has been read.
    EXPECT_TRUE(framesUntil([&] { return status() == "Dropbox: no connection"; }))
        << status().toStdString();
    EXPECT_TRUE(standIn.requests.empty());
    // Kept, waiting for the next refresh that reaches Dropbox.
    EXPECT_EQ(localCopy().size(), 1);
}

// Signing out has to end the sign-in at the service and clear both the stored tokens and the
// record of files known to be in Dropbox. The downloaded files themselves stay.
TEST_F(HomeDropboxTest, SignOutRevokesTheSignInAndForgetsWhatWasKnownToBeInDropbox) {
    standIn.files = {{"alpha.orvexq7", configuration("Alpha")}};
    EXPECT_FALSE(scene().signOut()->isVisible());
    selectDropbox();
    ASSERT_TRUE(framesUntil([&] { return list().count() == 1; }));
    ASSERT_TRUE(scene().signOut()->isVisible());
    saveScreenshot("home_dropbox_sign_out");

    tap(centreOf(*scene().signOut()));
    ASSERT_TRUE(framesUntil([&] { return !scene().signOut()->isVisible(); }));
    EXPECT_EQ(standIn.requests.back().path, "/2/auth/token/revoke");
    EXPECT_TRUE(standIn.accessToken.isEmpty()) << "revoked at Dropbox";
    EXPECT_TRUE(store.tokens.empty());
    EXPECT_EQ(status(), "Dropbox: signed out");
    // The files stay; none counts as being in the next sign-in's Dropbox.
    EXPECT_EQ(localCopy(), QStringList({"alpha.orvexq7"}));
    // The state file lies beside the local copies. Its "known" table must be empty, or files from
    // the old account would be taken as already present in the next one.
    const auto state =
        jsonStore::loadTable(QDir(dropbox::tempDirectory()).filePath(CloudCopy::kStateFile));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->value("known").toObject().isEmpty());
}

TEST_F(HomeDropboxTest, TheDescribeIconInTheDropboxLocationUploadsItsConfigurationFile) {
    instrument().Description = "Described";
    selectDropbox();
    // Waits for the first refresh to finish, so that the upload checked below comes from the drop
    // alone.
    EXPECT_TRUE(refreshed().done);
    touch->drag(centreOf(*scene().currentTile()), centreOf(*scene().icon("describe")));
    ASSERT_EQ(localCopy().size(), 1);
    const QString made = localCopy().front();
    ASSERT_TRUE(framesUntil([&] { return standIn.files.contains(made); }));
    ASSERT_TRUE(framesUntil([&] { return !scene().uploadProgress()->isVisible(); }));
    // The description's other files are written to the same folder but must not be uploaded.
    EXPECT_EQ(standIn.files.size(), 1) << "only the configuration file goes up";

    // The next refresh keeps it, and the description's files beside it.
    selectDropbox();
    EXPECT_TRUE(refreshed().done);
    EXPECT_TRUE(framesUntil([&] { return list().count() == 1; }));
    QString base = made;
    // Cuts the 8 characters of the extension, so "name.orvexq7" becomes "name", the stem shared by
    // all five files.
    base.chop(int(qstrlen(".orvexq7")));
    for (const char* suffix : {".orvexq7", ".txt", ".md", ".svg", ".png"}) {
        EXPECT_TRUE(QFileInfo::exists(QDir(dropbox::tempDirectory()).filePath(base + suffix)))
            << suffix;
    }
}

}  // namespace
}  // namespace orvex
