#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/session/my_data.h"
#include "dropbox/dropbox_export.h"
#include "dropbox/dropbox_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::dropbox;

// The module's own client, pointed at the stand-in with tokens in memory.
class DropboxLocalCopyTest : public DropboxFixture {
protected:
    DropboxLocalCopyTest() {
        standIn.exportHosts();
        resetDropboxClient(DropboxClientSetup{standIn.appKey, &store,
                                              [this](const QUrl& url) {
                                                  opened.push_back(url);
                                                  return true;
                                              },
                                              std::chrono::minutes(5)});
    }
    ~DropboxLocalCopyTest() override {
        resetDropboxClient();
        DropboxStandIn::clearHosts();
    }

    static QByteArray configuration(const QString& description) {
        SettingsSnapshot snapshot;
        snapshot.Description = description;
        return configFile::encode(snapshot);
    }
    QStringList localCopy() const {
        return QDir(dropboxTempDirectory()).entryList(QDir::Files, QDir::Name);
    }
    QStringList everyFile() const {
        QStringList names;
        QDirIterator it(documents.documents.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) names << QDir(documents.documents.path()).relativeFilePath(it.next());
        names.sort();
        return names;
    }
};

TEST_F(DropboxLocalCopyTest, RefreshReplacesTheLocalCopyWithTheAppFolder) {
    QFile stale(QDir(dropboxTempDirectory()).filePath("stale.orvexq7"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(configuration("stale"));
    stale.close();
    QFile other(QDir(dropboxTempDirectory()).filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    standIn.files = {{"with-header.orvexq7", configuration("A")},
                     {"plain.orvexq7", QJsonDocument(QJsonObject{{"Description", "B"}}).toJson()},
                     {"broken.orvexq7", "not json"},
                     {"readme.txt", configuration("C")}};
    const DropboxResult r = result([](auto l) { refreshDropboxTempDirectory(l); });
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, "Dropbox: broken.orvexq7 is not a configuration file");
    EXPECT_EQ(localCopy(), QStringList({"notes.txt", "plain.orvexq7", "with-header.orvexq7"}));
    const auto plain = configFile::read(QDir(dropboxTempDirectory()).filePath("plain.orvexq7"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Description, "B");
}

TEST_F(DropboxLocalCopyTest, AHostileListingWritesNothingOutsideTheLocalCopy) {
    standIn.files = {{"../escape.orvexq7", configuration("x")},
                     {"sub/inner.orvexq7", configuration("x")},
                     {"..\\win.orvexq7", configuration("x")},
                     {"liar.orvexq7", QByteArray(20000, ' ') + configuration("x")},
                     {"fine.orvexq7", configuration("fine")}};
    standIn.claimedSizes = {{"liar.orvexq7", 100}};
    standIn.extraEntries = {QJsonObject{{"name", "huge.orvexq7"}, {"size", 1e12}},
                            QJsonObject{{".tag", "folder"}, {"name", "folder.orvexq7"}}};
    const DropboxResult r = result([](auto l) { loadDropboxTempDirectory(l); });
    EXPECT_EQ(r.message, "Dropbox: liar.orvexq7 is larger than 10000 bytes");
    EXPECT_EQ(everyFile(), QStringList({"dropboxTemp/fine.orvexq7"}));
    for (const auto& request : standIn.requests) {
        EXPECT_FALSE(request.header("dropbox-api-arg").contains(".."))
            << request.path.toStdString();
    }
}

TEST_F(DropboxLocalCopyTest, AStoreWritesTheLocalCopyAtOnceAndUploadsItHalfASecondLater) {
    SettingsSnapshot snapshot;
    snapshot.Description = "Protocol - Current";
    std::optional<DropboxResult> got;
    const auto name = dropboxExport(snapshot, [&got](const DropboxResult& r) { got = r; });
    ASSERT_TRUE(name);
    EXPECT_TRUE(localCopy().contains(*name));
    EXPECT_TRUE(standIn.requests.empty());
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->done) << got->message.toStdString();
    EXPECT_EQ(standIn.files.value(*name), configuration("Protocol - Current"));
    EXPECT_TRUE(standIn.problems.isEmpty()) << standIn.problems.join("; ").toStdString();
}

TEST_F(DropboxLocalCopyTest, RemovingAFileDeletesItInDropboxToo) {
    standIn.files = {{"gone.orvexq7", configuration("g")}};
    ASSERT_TRUE(result([](auto l) { refreshDropboxTempDirectory(l); }).done);
    ASSERT_EQ(localCopy(), QStringList({"gone.orvexq7"}));
    EXPECT_TRUE(result([](auto l) { removeDropboxFile("gone.orvexq7", l); }).done);
    EXPECT_TRUE(localCopy().isEmpty());
    EXPECT_TRUE(standIn.files.isEmpty());
}

TEST_F(DropboxLocalCopyTest, AFailedUploadIsReportedNotDone) {
    standIn.accessToken = "sl.other";
    standIn.refreshToken = "other";
    store.tokens = {"sl.good", ""};
    std::optional<DropboxResult> got;
    uploadDropboxFile("missing.orvexq7", [&got](const DropboxResult& r) { got = r; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->message, "Dropbox: missing.orvexq7 cannot be read");
}

TEST_F(DropboxLocalCopyTest, ATokenInTheSettingsOrATokenFileMovesIntoTheStore) {
    store.tokens = {};
    myData().settings.dropboxAccessToken = "sl.good";
    ASSERT_TRUE(storeUserSettings(myData().settings));
    QFile file(documents.path(kTokenFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("sl.older");
    file.close();
    EXPECT_FALSE(jsonStore::readFile(documents.path("settings.json"))->contains("sl.good"));

    EXPECT_TRUE(result([](auto l) { verifyDropboxAuthorization(l); }).done);
    EXPECT_EQ(store.tokens.access, "sl.good");
    EXPECT_FALSE(QFile::exists(documents.path(kTokenFileName)));
    EXPECT_FALSE(myData().settings.dropboxAccessToken);
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace orvex::test
