#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "core/documents_dir.h"
#include "core/files/cloud_copy.h"
#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/session/my_data.h"
#include "dropbox/dropbox_folders.h"
#include "dropbox/dropbox_store.h"
#include "dropbox/token_store.h"
#include "support/dropbox_stand_in.h"
#include "support/test_name.h"
#include "support/wait_until.h"

namespace orvex::test {
namespace {

using namespace orvex::dropbox;
using namespace std::chrono_literals;

// The same description has to give the same bytes on each call, since tests compare stored files
// with a second call's result.
QByteArray configuration(const QString& description) {
    SettingsSnapshot snapshot;
    snapshot.Description = description;
    return configFile::encode(snapshot);
}

// Works on its own copy of the list. The order is by character code, so capitals come first:
// "Ramp... fast.orvexq7" stands before "fine.orvexq7".
QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

SettingsSnapshot named(const QString& description) {
    SettingsSnapshot snapshot;
    snapshot.Description = description;
    return snapshot;
}

// The local copy in "dropboxTemp", kept in step with the stand-in through the Dropbox store,
// with tokens in memory and a home of its own (removed files go to its trash).
class DropboxLocalCopyTest : public ::testing::Test {
protected:
    // HOME is saved in the initialiser list, before the body overwrites it. The member `home` is
    // declared earlier than previousHome_, so its folder exists by then.
    DropboxLocalCopyTest() : previousHome_(qgetenv("HOME")) {
        qputenv("HOME", home.path().toUtf8());
        // Without it the desktop's trash would be made in the working folder.
        QDir(home.path()).mkpath(".local/share");
        standIn.accessToken = "sl.good";
        standIn.refreshToken = "refresh-1";
        tokens.tokens = {"sl.good", "refresh-1"};
        standIn.exportHosts();
    }
    ~DropboxLocalCopyTest() override {
        copy_.reset();
        store_.reset();
        DropboxStandIn::clearHosts();
        qputenv("HOME", previousHome_);
    }

    // Built on the first call, with the timeouts as they are at that moment; changing stallTimeout
    // or listDeadline afterwards has no effect. The setup points at `tokens`, which therefore has
    // to outlive the store.
    DropboxStore& store() {
        if (!store_) {
            DropboxStoreSetup setup;
            setup.appKey = standIn.appKey;
            setup.tokens = &tokens;
            // Records the address instead of opening a browser, so a test can check that no
            // sign-in was started.
            setup.openUrl = [this](const QUrl& url) {
                opened.push_back(url);
                return true;
            };
            setup.stallTimeout = stallTimeout;
            setup.listDeadline = listDeadline;
            store_ = std::make_unique<DropboxStore>(std::move(setup));
        }
        return *store_;
    }
    // Calling this also builds the store, so it too fixes the timeouts.
    CloudCopy& copy() {
        if (!copy_) copy_ = std::make_unique<CloudCopy>(store(), tempDirectory());
        return *copy_;
    }

    // Runs one operation and waits for its listener.
    template <typename Start>
    CloudResult result(Start start) {
        std::optional<CloudResult> got;
        start([&got](const CloudResult& r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); })) << "the listener never ran";
        // A listener that never ran yields a failed result rather than an empty optional, so the
        // caller's own checks still run and fail readably.
        return got.value_or(CloudResult{false, "never answered", false});
    }
    CloudResult refresh() {
        return result([&](auto l) { copy().refresh(l); });
    }
    // Stores and waits for the upload that follows.
    std::pair<QString, CloudResult> storeAndWait(const QString& description) {
        std::optional<CloudResult> got;
        const auto stored =
            copy().store(named(description), [&got](const CloudResult& r) { got = r; });
        EXPECT_TRUE(stored.stored);
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return {stored.filename, got.value_or(CloudResult{})};
    }
    // Writes past CloudCopy, which so has no record of the file: to the copy it is one that
    // Dropbox does not have yet. A failed ASSERT leaves only this helper, not the calling test.
    void writeHere(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(jsonStore::writeFileWhole(QDir(tempDirectory()).filePath(name), bytes));
    }
    QStringList localCopy() const {
        return QDir(tempDirectory()).entryList(QDir::Files, QDir::Name);
    }
    // Covers the whole documents folder, not just "dropboxTemp", so a file that climbed out with
    // "../" shows up as well.
    QStringList everyFile() const {
        QStringList names;
        QDirIterator it(documents.documents.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) names << QDir(documents.documents.path()).relativeFilePath(it.next());
        names.sort();
        return names;
    }
    // Tests note the number of requests so far and pass it as `from`, which leaves only the later
    // ones. When nothing was sent since, `from` equals the size and the list is empty.
    QStringList paths(qsizetype from = 0) const {
        QStringList list;
        for (size_t i = size_t(from); i < standIn.requests.size(); ++i) {
            list << standIn.requests[i].path;
        }
        return list;
    }

    QTemporaryDir home;
    DocumentsDir documents;
    // Declared before store_ and copy_, as is `tokens`, so members destroyed in reverse order
    // never leave the store with a dangling pointer.
    DropboxStandIn standIn;
    MemoryTokenStore tokens;
    std::vector<QUrl> opened;
    // Both defaults are far longer than a test needs; a test about cut listings shortens just the
    // one it is about.
    std::chrono::milliseconds stallTimeout = 30s;
    std::chrono::milliseconds listDeadline = 1min;

private:
    QByteArray previousHome_;
    std::unique_ptr<DropboxStore> store_;
    std::unique_ptr<CloudCopy> copy_;
};

TEST_F(DropboxLocalCopyTest, ARefreshBringsInTheAppFolderAndSkipsOtherFilesQuietly) {
    // A file of another kind that was here before has to survive the refresh.
    writeHere("notes.txt", "mine");
    standIn.files = {{"with-header.orvexq7", configuration("A")},
                     {"plain.orvexq7", QJsonDocument(QJsonObject{{"Description", "B"}}).toJson()},
                     {"broken.orvexq7", "not json"},
                     {"readme.txt", configuration("C")}};
    const CloudResult r = refresh();
    EXPECT_TRUE(r.done);
    // The unreadable file and the text file are passed over without a word: skipping them is no
    // failure.
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(localCopy(), QStringList({"notes.txt", "plain.orvexq7", "with-header.orvexq7"}));
    const auto plain = configFile::read(QDir(tempDirectory()).filePath("plain.orvexq7"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Description, "B");
    // Kept as Dropbox has it, byte for byte.
    EXPECT_EQ(jsonStore::readFile(QDir(tempDirectory()).filePath("with-header.orvexq7")),
              standIn.files.value("with-header.orvexq7"));

    // Nothing has changed: the next refresh only lists.
    const qsizetype before = qsizetype(standIn.requests.size());
    EXPECT_TRUE(refresh().done);
    // The lone listing request shows that unchanged files are recognised from the listing, without
    // downloading them again.
    EXPECT_EQ(paths(before), QStringList({"/2/files/list_folder"}));
    EXPECT_TRUE(standIn.problems.isEmpty()) << standIn.problems.join("; ").toStdString();
}

TEST_F(DropboxLocalCopyTest, AHostileListingWritesNothingOutsideTheLocalCopy) {
    // The liar is listed as 100 bytes but delivers over 20000, so the listed size lets it through
    // and the limit has to hold during the download as well. The dots in "Ramp... fast" are part
    // of a plain name, not a step up.
    standIn.files = {{"../escape.orvexq7", configuration("x")},
                     {"sub/inner.orvexq7", configuration("x")},
                     {"..\\win.orvexq7", configuration("x")},
                     {"liar.orvexq7", QByteArray(20000, ' ') + configuration("x")},
                     {"fine.orvexq7", configuration("fine")},
                     {"Ramp... fast.orvexq7", configuration("dots are fine")}};
    standIn.claimedSizes = {{"liar.orvexq7", 100}};
    // These exist only in the listing, with no content behind them. The first is refused by its
    // listed size of 1e12, the second by its tag.
    standIn.extraEntries = {QJsonObject{{"name", "huge.orvexq7"}, {"size", 1e12}},
                            QJsonObject{{".tag", "folder"}, {"name", "folder.orvexq7"}}};
    const CloudResult r = refresh();
    EXPECT_EQ(r.message, "Dropbox: liar.orvexq7 is larger than 10000 bytes");
    EXPECT_EQ(everyFile(),
              QStringList({"dropboxTemp/Ramp... fast.orvexq7", "dropboxTemp/fine.orvexq7"}));
    QStringList fetched;
    for (const auto& request : standIn.requests) {
        // Looks for a slash followed by two dots, which "/../escape.orvexq7" would contain and
        // "/Ramp... fast.orvexq7" does not.
        EXPECT_FALSE(request.header("dropbox-api-arg").contains("/.."))
            << request.path.toStdString();
        if (request.path == "/2/files/download") {
            // A download names its file in this header, as JSON, rather than in the request path.
            fetched << QJsonDocument::fromJson(request.header("dropbox-api-arg"))
                           .object()
                           .value("path")
                           .toString();
        }
    }
    // Neither the file listed far too large nor the folder is asked for.
    EXPECT_EQ(sorted(fetched),
              QStringList({"/Ramp... fast.orvexq7", "/fine.orvexq7", "/liar.orvexq7"}));
}

TEST_F(DropboxLocalCopyTest, AFileListedNoLongerAsAFileIsGoneHereToo) {
    // Deleted entries and folders, and anything listed without a size, are no files.
    const std::vector<QJsonObject> notFiles = {
        {{".tag", "deleted"}, {"name", "a.orvexq7"}},
        {{".tag", "folder"}, {"name", "a.orvexq7"}},
        {{"name", "a.orvexq7"}},
    };
    for (const QJsonObject& entry : notFiles) {
        SCOPED_TRACE(QJsonDocument(entry).toJson(QJsonDocument::Compact).toStdString());
        // Each round first brings the file back and refreshes, so that the copy knows it as one
        // Dropbox holds. Only such a file may vanish here when the listing drops it; an unknown
        // one would be kept and uploaded.
        standIn.files = {{"a.orvexq7", configuration("a")}};
        // The entry of the previous round has to go, or it would be listed beside the real file of
        // the same name.
        standIn.extraEntries = {};
        ASSERT_TRUE(refresh().done);
        ASSERT_EQ(localCopy(), QStringList({"a.orvexq7"}));
        standIn.files.clear();
        standIn.extraEntries = {entry};
        EXPECT_TRUE(refresh().done);
        EXPECT_TRUE(localCopy().isEmpty());
    }
}

// Checks the order of a store: the file is on disk when store() returns, while the request comes
// later and the listener runs only after the upload.
TEST_F(DropboxLocalCopyTest, AStoreWritesTheLocalCopyAtOnceAndUploadsItHalfASecondLater) {
    std::optional<CloudResult> got;
    const auto stored =
        copy().store(named("Protocol - Current"), [&got](const CloudResult& r) { got = r; });
    ASSERT_TRUE(stored.stored);
    EXPECT_TRUE(localCopy().contains(stored.filename));
    // Has to be checked before anything waits, as the upload's delay runs out during the wait.
    EXPECT_TRUE(standIn.requests.empty());
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->done) << got->message.toStdString();
    EXPECT_EQ(standIn.files.value(stored.filename), configuration("Protocol - Current"));
    EXPECT_TRUE(copy().isKnown(stored.filename));
    EXPECT_TRUE(standIn.problems.isEmpty()) << standIn.problems.join("; ").toStdString();
}

// What decides is whether the copy knows the file to be in Dropbox. The refreshed one is deleted
// on both sides; the one written straight to disk goes without a single request.
TEST_F(DropboxLocalCopyTest, RemovingAFileDeletesItInDropboxTooAndAWaitingOneOnlyHere) {
    standIn.files = {{"gone.orvexq7", configuration("g")}};
    ASSERT_TRUE(refresh().done);
    ASSERT_EQ(localCopy(), QStringList({"gone.orvexq7"}));
    EXPECT_TRUE(result([&](auto l) { copy().remove("gone.orvexq7", l); }).done);
    EXPECT_TRUE(localCopy().isEmpty());
    EXPECT_TRUE(standIn.files.isEmpty());

    writeHere("never-sent.orvexq7", configuration("n"));
    const qsizetype before = qsizetype(standIn.requests.size());
    EXPECT_TRUE(result([&](auto l) { copy().remove("never-sent.orvexq7", l); }).done);
    EXPECT_TRUE(localCopy().isEmpty());
    EXPECT_TRUE(paths(before).isEmpty());

    // Only a name in the folder is ever removed.
    for (const char* name : {".", "..", "../settings.json", "a/b.orvexq7"}) {
        // These names would reach the folder itself, its parent or another folder. They are
        // refused through the listener, and `before` still marks the same point, so the check
        // after the loop shows that no request went out for them either.
        const CloudResult r = result([&](auto l) { copy().remove(name, l); });
        EXPECT_FALSE(r.done) << name;
        EXPECT_EQ(r.message, QString("Dropbox: %1 is not a file name").arg(name));
    }
    EXPECT_TRUE(QFileInfo(tempDirectory()).isDir());
    EXPECT_TRUE(paths(before).isEmpty());
}

TEST_F(DropboxLocalCopyTest, OnlyDropboxSayingTheFileIsGoneCountsAsRemoved) {
    standIn.files = {{"a.orvexq7", configuration("a")}, {"b.orvexq7", configuration("b")}};
    ASSERT_TRUE(refresh().done);
    // Gone from Dropbox already: what was asked for.
    standIn.files.remove("a.orvexq7");
    EXPECT_TRUE(result([&](auto l) { copy().remove("a.orvexq7", l); }).done);
    // A server that does not know the address says nothing about the file.
    standIn.deleteStatus = 404;
    const CloudResult r = result([&](auto l) { copy().remove("b.orvexq7", l); });
    EXPECT_FALSE(r.done);
    // The message reads like a missing file, yet the result is a failure: a bare 404 is not the
    // service's own answer about that file.
    EXPECT_EQ(r.message, "Dropbox: not_found");
    EXPECT_TRUE(standIn.files.contains("b.orvexq7"));
}

TEST_F(DropboxLocalCopyTest, WithoutATrashOnlyAFileDropboxHoldsIsDeleted) {
    standIn.files = {{"held.orvexq7", configuration("h")}};
    ASSERT_TRUE(refresh().done);
    // Written after the refresh, which would otherwise have uploaded it.
    writeHere("never-sent.orvexq7", configuration("n"));
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // The desktop's trash lives below XDG_DATA_HOME. Naming a folder that does not exist leaves
    // removed files nowhere to go.
    qputenv("XDG_DATA_HOME", home.filePath("no-data-folder").toUtf8());
    const CloudResult held = result([&](auto l) { copy().remove("held.orvexq7", l); });
    const CloudResult lacking = result([&](auto l) { copy().remove("never-sent.orvexq7", l); });
    // Put back before the checks, and unset again if it was unset, because an empty value is not
    // the same as none.
    if (hadDataHome) {
        qputenv("XDG_DATA_HOME", dataHome);
    } else {
        qunsetenv("XDG_DATA_HOME");
    }
    EXPECT_TRUE(held.done) << held.message.toStdString();
    EXPECT_TRUE(standIn.files.isEmpty());
    // Nothing else has the file that never reached Dropbox: it stays.
    EXPECT_FALSE(lacking.done);
    EXPECT_EQ(lacking.message, "Dropbox: never-sent.orvexq7 cannot be removed");
    // The held file could be deleted outright since Dropbox had it when the removal was asked for.
    EXPECT_EQ(localCopy(), QStringList({"never-sent.orvexq7"}));
}

// A file stored here that Dropbox does not have yet is kept by the next refresh and uploaded
// by it, whatever kept it from Dropbox.
struct WaitingCase {
    // Becomes part of the test's name through testName().
    const char* name;
    QString description;
    std::function<void(DropboxStandIn&)> before;  // while the store's own upload runs
    bool refreshAtOnce;                           // within the half second before that upload
    // Whether the store's own listener is expected to report failure, which leaves the file
    // waiting.
    bool uploadFails;
};

class WaitingFileTest : public DropboxLocalCopyTest,
                        public ::testing::WithParamInterface<WaitingCase> {};

// Stores a file under the case's fault, lets that upload finish or fail, lifts the fault and
// refreshes. Whatever happened first, both sides end up with the same two files.
TEST_P(WaitingFileTest, IsKeptByTheRefreshAndUploadedOnce) {
    const WaitingCase& c = GetParam();
    standIn.files = {{"other.orvexq7", configuration("other")}};
    // An empty function means no fault; calling it unchecked would throw.
    if (c.before) c.before(standIn);
    std::optional<CloudResult> uploaded;
    const auto stored =
        copy().store(named(c.description), [&uploaded](const CloudResult& r) { uploaded = r; });
    ASSERT_TRUE(stored.stored);
    const QString name = stored.filename;
    if (c.refreshAtOnce) {
        // The refresh gets in before the delayed upload. The store's listener still has to run and
        // report success, which is waited for next.
        EXPECT_TRUE(refresh().done);
    }
    ASSERT_TRUE(waitUntil([&] { return uploaded.has_value(); }));
    EXPECT_EQ(uploaded->done, !c.uploadFails) << uploaded->message.toStdString();
    if (c.uploadFails) {
        EXPECT_FALSE(uploaded->message.isEmpty());
        EXPECT_TRUE(copy().isWaiting(name));
    }

    // Both faults are lifted whichever was set, so the refresh meets a working service.
    standIn.offline = false;
    standIn.uploadStatus = 0;
    const CloudResult r = refresh();
    EXPECT_TRUE(r.done) << r.message.toStdString();
    EXPECT_EQ(localCopy(), sorted({name, "other.orvexq7"})) << name.toStdString();
    // Comparing all the names also catches a second upload under a changed name, such as one with
    // " (1)" added.
    EXPECT_EQ(standIn.files.keys(), sorted({name, "other.orvexq7"}));
    EXPECT_EQ(standIn.files.value(name), configuration(c.description));
    EXPECT_TRUE(copy().isKnown(name));
    EXPECT_TRUE(standIn.problems.isEmpty()) << standIn.problems.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Stores, WaitingFileTest,
    ::testing::Values(WaitingCase{"stored offline", "Offline",
                                  [](DropboxStandIn& s) { s.offline = true; }, false, true},
                      WaitingCase{"upload answered 500", "Refused",
                                  [](DropboxStandIn& s) { s.uploadStatus = 500; }, false, true},
                      WaitingCase{"upload answered 503", "Busy",
                                  [](DropboxStandIn& s) { s.uploadStatus = 503; }, false, true},
                      WaitingCase{"refreshed within half a second", "Quick", {}, true, false},
                      WaitingCase{"dots in the name", "Ramp... fast", {}, false, false}),
    [](const auto& info) { return testName(info.param.name); });

// A listing that never came must not be read as an empty one: that would remove the kept file,
// which Dropbox seemed to hold, and upload the waiting one.
TEST_F(DropboxLocalCopyTest, AStalledListingIsCutAndTheCopyStaysAsItWas) {
    // Set before the first refresh, which builds the store with it.
    stallTimeout = 250ms;
    standIn.files = {{"kept.orvexq7", configuration("kept")}};
    ASSERT_TRUE(refresh().done);
    writeHere("waiting.orvexq7", configuration("waiting"));
    standIn.files.clear();
    // Pages count from 0, so the very first one is held back and nothing at all is learned.
    standIn.holdListPage = 0;
    const CloudResult r = refresh();
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.cut);
    // The two are every file here, kept and waiting alike, since neither could be compared.
    EXPECT_EQ(r.message, "Dropbox: the listing was cut short; 2 files not refreshed");
    EXPECT_EQ(localCopy(), QStringList({"kept.orvexq7", "waiting.orvexq7"}));
    EXPECT_TRUE(standIn.files.isEmpty()) << "nothing is uploaded on a cut listing";
}

TEST_F(DropboxLocalCopyTest, AListingThatTricklesIsCutByItsDeadline) {
    // A byte now and then is progress: only the listing's deadline ends it.
    listDeadline = 300ms;
    standIn.files = {{"a.orvexq7", configuration("a")}};
    ASSERT_TRUE(refresh().done);
    standIn.files.clear();
    // Bytes keep arriving at short intervals, which would renew a stall timeout each time.
    standIn.trickleMs = 10;
    standIn.holdListPage = 0;
    const CloudResult r = refresh();
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.message, "Dropbox: the listing was cut short; 1 files not refreshed");
    EXPECT_EQ(localCopy(), QStringList({"a.orvexq7"}));
}

TEST_F(DropboxLocalCopyTest, AListingCutMidwayChangesNothingAndTheNextOneCatchesUp) {
    stallTimeout = 250ms;
    // Two names a page spreads five files over three pages, which lets the listing break between
    // pages.
    standIn.pageSize = 2;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        standIn.files.insert(QString(name) + ".orvexq7", configuration(name));
    }
    ASSERT_TRUE(refresh().done);
    // One removal, one change and one new file, so that each kind of update is shown to wait for a
    // complete listing.
    standIn.files.remove("e.orvexq7");
    standIn.files.insert("a.orvexq7", configuration("a changed"));
    standIn.files.insert("f.orvexq7", configuration("f"));
    standIn.holdListPage = 1;

    // Page one holds a (changed) and b (as it was); c, d and e could not be looked at.
    const CloudResult cut = refresh();
    // The four are a, which is known to have changed but was not fetched, and c, d and e, which
    // were not reached. b was seen unchanged, and f is neither here nor on the page that arrived.
    EXPECT_EQ(cut.message, "Dropbox: the listing was cut short; 4 files not refreshed");
    const QStringList before = {"a.orvexq7", "b.orvexq7", "c.orvexq7", "d.orvexq7", "e.orvexq7"};
    EXPECT_EQ(localCopy(), before);
    EXPECT_EQ(configFile::read(QDir(tempDirectory()).filePath("a.orvexq7"))->Description, "a");

    // Minus one holds no page back.
    standIn.holdListPage = -1;
    const CloudResult caughtUp = refresh();
    EXPECT_TRUE(caughtUp.done) << caughtUp.message.toStdString();
    EXPECT_EQ(localCopy(),
              QStringList({"a.orvexq7", "b.orvexq7", "c.orvexq7", "d.orvexq7", "f.orvexq7"}));
    EXPECT_EQ(configFile::read(QDir(tempDirectory()).filePath("a.orvexq7"))->Description,
              "a changed");
}

TEST_F(DropboxLocalCopyTest, ADownloadCutOffIsNotRefreshedRatherThanTakenForAnotherFile) {
    standIn.files = {{"whole.orvexq7", configuration("whole")},
                     {"halved.orvexq7", configuration("halved")},
                     {"short.orvexq7", configuration("short")}};
    // The connection breaks partway through this file's content.
    standIn.cutDownloads = {"halved.orvexq7"};
    // Answered whole, but shorter than the listing said.
    standIn.claimedSizes = {{"short.orvexq7", configuration("short").size() + 1}};
    const CloudResult cut = refresh();
    EXPECT_TRUE(cut.cut);
    // A cut download counts like a file the listing did not reach. Here that makes two, halved and
    // short, while whole still arrives.
    EXPECT_EQ(cut.message, "Dropbox: the listing was cut short; 2 files not refreshed");
    EXPECT_EQ(localCopy(), QStringList({"whole.orvexq7"}));

    standIn.cutDownloads.clear();
    standIn.claimedSizes.clear();
    // Nothing was recorded for the two cut files, so the next refresh fetches them as new.
    EXPECT_TRUE(refresh().done);
    EXPECT_EQ(localCopy(), QStringList({"halved.orvexq7", "short.orvexq7", "whole.orvexq7"}));
}

TEST_F(DropboxLocalCopyTest, AFileWrittenHereWhileItsNamesakeDownloadsIsKept) {
    standIn.files = {{"both.orvexq7", configuration("theirs")}};
    // The hook runs when the download is asked for, so the local file appears after the refresh
    // has looked at the folder and before the content arrives.
    standIn.onRequest = [this](const DropboxStandIn::Request& request) {
        if (request.path == "/2/files/download") writeHere("both.orvexq7", configuration("mine"));
    };
    EXPECT_TRUE(refresh().done);
    EXPECT_EQ(configFile::read(QDir(tempDirectory()).filePath("both.orvexq7"))->Description,
              "mine");
    // The file here is not the one Dropbox holds, so it must not pass for uploaded; a later
    // refresh still has to deal with it.
    EXPECT_FALSE(copy().isKnown("both.orvexq7"));
}

TEST_F(DropboxLocalCopyTest, AnOlderCopyWithoutItsStateIsMatchedNotUploadedAgain) {
    // What an older version left: Dropbox's files re-encoded, and one of its own never sent.
    standIn.files = {{"same.orvexq7", configuration("same")},
                     {"clash.orvexq7", configuration("theirs")}};
    // The extra newline makes the bytes differ while the configuration is the same, so the match
    // has to go by content.
    writeHere("same.orvexq7", configuration("same") + "\n");
    writeHere("clash.orvexq7", configuration("mine"));
    EXPECT_TRUE(refresh().done);
    EXPECT_TRUE(copy().isKnown("same.orvexq7"));
    // Two files of one name: neither is lost.
    EXPECT_EQ(standIn.files.keys(),
              QStringList({"clash (1).orvexq7", "clash.orvexq7", "same.orvexq7"}));
    // The local file gives way: it takes the numbered name and is uploaded under it, while
    // Dropbox's file keeps the plain one.
    EXPECT_EQ(standIn.files.value("clash (1).orvexq7"), configuration("mine"));
    // A second refresh has to find everything matched, or each one would add another numbered
    // copy.
    EXPECT_TRUE(refresh().done);
    EXPECT_EQ(localCopy(), QStringList({"clash (1).orvexq7", "clash.orvexq7", "same.orvexq7"}));
    EXPECT_EQ(configFile::read(QDir(tempDirectory()).filePath("clash.orvexq7"))->Description,
              "theirs");
    EXPECT_EQ(standIn.files.size(), 3);
}

TEST_F(DropboxLocalCopyTest, ATokenOfAnOlderVersionMovesIntoTheStore) {
    // Starts signed out, undoing the pair the fixture put in.
    tokens.tokens = {};
    QFile file(documents.path(kTokenFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("sl.older");
    file.close();
    store().adoptSecrets({{"dropboxAccessToken", "sl.good"}, {"dropboxAuthCode", "code-1"}});
    ASSERT_TRUE(waitUntil([&] { return !tokens.tokens.empty(); }));
    EXPECT_EQ(tokens.tokens.access, "sl.good");
    // Once a token is in the store, the plain file must not remain beside it.
    EXPECT_FALSE(QFile::exists(documents.path(kTokenFileName)));
    EXPECT_TRUE(refresh().done);
    // The refresh got by on the adopted token, with no browser page opened.
    EXPECT_TRUE(opened.empty());
}

TEST_F(DropboxLocalCopyTest, TheDropboxFolderIsTheDesktopProgramsWhenThereIsOne) {
    // Hides the fixture's member of the same name, giving this test an empty home of its own.
    QTemporaryDir home;
    const QByteArray previous = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    EXPECT_FALSE(desktopFolder());
    QDir(home.path()).mkpath("Dropbox");
    // The answer changes within one process, so HOME is looked up on each call. Only "Dropbox" was
    // made above; the folders below it are created by the call.
    EXPECT_EQ(desktopFolder(), home.filePath("Dropbox/Apps/Orvex Q7"));
    EXPECT_TRUE(QFileInfo(home.filePath("Dropbox/Apps/Orvex Q7")).isDir());
    // Goes back to the fixture's home, not the real one; the destructor restores that.
    qputenv("HOME", previous);
    EXPECT_EQ(tempDirectory(), documents.path("dropboxTemp"));
}

}  // namespace
}  // namespace orvex::test
