/*
 * Stores and loads user settings through a settings file in a test documents directory and checks
 * what survives. Known keys of the right kind replace defaults, unknown keys are carried along in
 * otherKeys, and credentials are split off into secrets, which is not written back. Some tests
 * write the file's text directly to control its exact content, and the secrets tests also read the
 * raw bytes, since a reloaded object could not show what is still on disk.
 */
#include <gtest/gtest.h>

#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/session/my_data.h"
#include "documents_dir.h"

namespace orvex {
namespace {

TEST(UserSettings, WrittenWholeAndReadBack) {
    // Must exist before the first load or store, because its settings.json is the file those calls
    // use.
    test::DocumentsDir dir;
    UserSettings settings;
    settings.timeSteps = 25;
    settings.activeDirectory = "/data/rig";
    settings.otherKeys.insert("futureKey", 3);
    ASSERT_TRUE(storeUserSettings(settings));

    UserSettings loaded;
    ASSERT_TRUE(loadUserSettings(loaded));
    EXPECT_EQ(loaded.timeSteps, 25);
    EXPECT_EQ(loaded.activeDirectory, "/data/rig");
    EXPECT_EQ(loaded.language, "en");
    EXPECT_EQ(loaded.toJson(), settings.toJson());
}

TEST(UserSettings, LoadedKeysReplaceDefaultsAndWrongKindsAreIgnored) {
    test::DocumentsDir dir;
    // "fast" is no number and 1 is no boolean, so timeSteps keeps its default of 10 and muted
    // stays false. One wrong value does not stop the other keys from loading.
    ASSERT_TRUE(jsonStore::writeFileWhole(
        dir.path("settings.json"),
        R"({"ampSteps": 500, "timeSteps": "fast", "muted": 1, "ipaddress": "10.0.0.9", "startTime": 12})"));
    UserSettings settings;
    ASSERT_TRUE(loadUserSettings(settings));
    EXPECT_EQ(settings.ampSteps, 500);
    EXPECT_EQ(settings.timeSteps, 10);
    EXPECT_FALSE(settings.muted);
    EXPECT_EQ(settings.ipaddress, "10.0.0.9");
    EXPECT_EQ(settings.startTime, 12);
}

TEST(UserSettings, MissingOrUnreadableFileLeavesDefaults) {
    test::DocumentsDir dir;
    UserSettings settings;
    // The result tells whether a file was there, not whether it could be parsed: a missing file
    // gives false, while "not json" below gives true with the defaults kept.
    EXPECT_FALSE(loadUserSettings(settings));
    ASSERT_TRUE(jsonStore::writeFileWhole(dir.path("settings.json"), "not json"));
    EXPECT_TRUE(loadUserSettings(settings));
    UserSettings defaults;
    // startTime is copied over so that the comparison covers the other settings without depending
    // on it.
    defaults.startTime = settings.startTime;
    EXPECT_EQ(settings.toJson(), defaults.toJson());
}

TEST(UserSettings, SecretsLeaveTheFileWhenReadAndAreNeverWrittenAgain) {
    test::DocumentsDir dir;
    // The four credential values share the text "in-the-clear", so one search of the bytes finds
    // whichever of them is left.
    ASSERT_TRUE(jsonStore::writeFileWhole(dir.path("settings.json"), R"({
        "timeSteps": 25, "futureKey": "kept",
        "dropboxAuthCode": "code-in-the-clear", "dropboxAccessToken": "sl.in-the-clear",
        "someService_api_key": "key-in-the-clear", "refreshTokenV3": "refresh-in-the-clear"})"));
    UserSettings settings;
    ASSERT_TRUE(loadUserSettings(settings));
    EXPECT_EQ(settings.timeSteps, 25);
    EXPECT_EQ(settings.secrets.value("dropboxAccessToken"), "sl.in-the-clear");
    EXPECT_EQ(settings.secrets.keys(), QStringList({"dropboxAccessToken", "dropboxAuthCode",
                                                    "refreshTokenV3", "someService_api_key"}));
    EXPECT_EQ(settings.otherKeys.keys(), QStringList({"futureKey"}));

    // Written again at once, and by every later store, without them.
    ASSERT_TRUE(storeUserSettings(settings));
    const auto bytes = jsonStore::readFile(dir.path("settings.json"));
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains("in-the-clear")) << bytes->toStdString();
    EXPECT_TRUE(bytes->contains("futureKey"));
    UserSettings again;
    ASSERT_TRUE(loadUserSettings(again));
    EXPECT_TRUE(again.secrets.isEmpty());
}

TEST(UserSettings, ReadingAFileWithSecretsRewritesItAtOnce) {
    test::DocumentsDir dir;
    ASSERT_TRUE(jsonStore::writeFileWhole(dir.path("settings.json"),
                                          R"({"dropboxAuthCode": "code-in-the-clear"})"));
    UserSettings settings;
    ASSERT_TRUE(loadUserSettings(settings));
    // Nothing is stored between the load and this read, so it is the load itself that must have
    // rewritten the file.
    EXPECT_FALSE(jsonStore::readFile(dir.path("settings.json"))->contains("in-the-clear"));
}

}  // namespace
}  // namespace orvex
