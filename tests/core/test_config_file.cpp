/*
 * Follows a protocol snapshot from its file name and bytes on disk, through configFile::decode, to
 * the Instrument that applies it. Header and content tests hand bytes straight to decode, while
 * tests of names, folders and size go through real files under a DocumentsDir that is created
 * first. Decoding only accepts or rejects a file; the ranges of single values are checked after
 * setMenuVals has applied the snapshot.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/model/instrument.h"
#include "documents_dir.h"

namespace orvex {
namespace {

// Changes one value at several depths of the snapshot (top level, train, one event, one list
// slot), so that a round trip which loses a nested part compares unequal.
SettingsSnapshot sampleSnapshot() {
    Instrument instrument;
    instrument.Description = "Protocol - Current";
    instrument.Train.setLevel(-2500);
    instrument.event(7).setType("ramp");
    instrument.EventList.Mixed[0] = 7;
    return instrument.getSettings();
}

TEST(ConfigFile, FileNameHoldsDescriptionDateAndTime) {
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(configFile::generateFilename(sampleSnapshot(), when),
              "Protocol - Current-20260304-050607.orvexq7");
    // Slash, backslash and colon each become an underscore while dots stay: "../a/b\c:d" turns
    // into ".._a_b_c_d", which no longer names another folder.
    SettingsSnapshot unsafe;
    unsafe.Description = "../a/b\\c:d";
    EXPECT_EQ(configFile::generateFilename(unsafe, when), ".._a_b_c_d-20260304-050607.orvexq7");
}

TEST(ConfigFile, RoundTripKeepsTheSnapshot) {
    test::DocumentsDir dir;
    const SettingsSnapshot snapshot = sampleSnapshot();
    const auto name = configFile::internalSave(snapshot);
    ASSERT_TRUE(name);
    const QString path = dir.path(*name);
    const auto bytes = jsonStore::readFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("Orvex Model Q7 Configuration File\n{"));
    EXPECT_EQ(configFile::read(path), snapshot);
}

// Doubles near 4.2e17 lie 64 apart, so 424111111111111112 would become 424111111111111104 as a
// double. The test compares two decoded snapshots, so a save must not change what the first read
// produced.
TEST(ConfigFile, AWholeNumberBeyondWhatADoubleHoldsReadsTheSameAfterASave) {
    const QByteArray file =
        "Orvex Model Q7 Configuration File\n{\"SerialNumber\": 424111111111111112}";
    const auto read = configFile::decode(file);
    ASSERT_TRUE(read && read->SerialNumber);
    EXPECT_EQ(configFile::decode(configFile::encode(*read)), read);
}

TEST(ConfigFile, DescriptionWithSeparatorsStaysInTheChosenFolder) {
    test::DocumentsDir dir;
    SettingsSnapshot snapshot = sampleSnapshot();
    snapshot.Description = "../../escape/me";
    const auto name = configFile::internalSave(snapshot);
    ASSERT_TRUE(name);
    EXPECT_TRUE(QFile::exists(dir.path(*name)));
    // A name passed in by the caller is refused when it climbs out of the folder, unlike a
    // description, whose separators are replaced.
    EXPECT_FALSE(configFile::saveTable(snapshot, "../outside.orvexq7", dir.documents.path()));
}

TEST(ConfigFile, HeaderTest) {
    const QByteArray body = "\n{\"Description\": \"x\"}";
    struct Case {
        QByteArray contents;
        bool accepted;
    };
    // Control characters around the header text are tolerated, but the text itself must be
    // complete and a JSON object must follow it.
    const std::vector<Case> cases = {
        {"Orvex Model Q7 Configuration File" + body, true},
        {"Orvex Model Q7 Configuration File\r" + body, true},
        {"\tOrvex Model Q7 Configuration File\x01" + body, true},
        {"Orvex Model Q7 Configuration" + body, false},
        {"{\"Description\": \"x\"}", false},
        {"Orvex Model Q7 Configuration File\nnot json", false},
        {"Orvex Model Q7 Configuration File\n[1, 2]", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(configFile::decode(c.contents).has_value(), c.accepted) << c.contents.constData();
    }
    // The extension only has to occur in the name, so a copy that gained ".txt" still counts.
    EXPECT_TRUE(configFile::hasConfigurationName("a.orvexq7.txt"));
    EXPECT_FALSE(configFile::hasConfigurationName("a.json"));
}

TEST(ConfigFile, NameMustCarryTheExtension) {
    test::DocumentsDir dir;
    const QString path = dir.path("plain.json");
    // The contents are a valid configuration, so only the name can be the reason for the refusal.
    ASSERT_TRUE(jsonStore::writeFileWhole(path, configFile::encode(sampleSnapshot())));
    EXPECT_FALSE(configFile::read(path));
}

TEST(ConfigFile, ForeignValuesAreIgnoredOrClampedWhenApplied) {
    const QByteArray contents = R"(Orvex Model Q7 Configuration File
{"Description": 5, "InstrumentName": "Rig",
 "Config": {"Mode": "loud", "Output": "off"},
 "Train": {"Delay": "12.5", "Period": -3, "Level": "high", "Quantity": 1e300},
 "EventList": {"Uniform": 3, "Mixed": [2, "x", null, 4]},
 "Event": [{"Amp1": 1e12, "Type": 3}, 7, {"Type": "monophasic", "Dur1": "2000"}]})";
    const auto snapshot = configFile::decode(contents);
    ASSERT_TRUE(snapshot);
    Instrument instrument;
    // A value of the wrong kind leaves the instrument's own (Description stays "Protocol"), a
    // numeric string counts as its number, and a number out of range moves to the nearest limit:
    // Period -3 becomes 1.
    instrument.setMenuVals(*snapshot);
    EXPECT_EQ(instrument.Description, "Protocol");
    EXPECT_EQ(instrument.InstrumentName, "Rig");
    EXPECT_EQ(instrument.Config.Mode, "intVolt");
    EXPECT_EQ(instrument.Config.Output, "off");
    EXPECT_EQ(instrument.Train.Delay, 12.5);
    EXPECT_EQ(instrument.Train.Period, 1);
    EXPECT_EQ(instrument.Train.Level, 1000);
    EXPECT_EQ(instrument.Train.Quantity, 1e300);
    EXPECT_EQ(instrument.EventList.Mixed[0], 2);
    EXPECT_EQ(instrument.EventList.Mixed[1], -1);
    EXPECT_EQ(instrument.EventList.Mixed[3], 4);
    // Array position 0 is event 1. The stray 7 still takes the place of event 2, so the third
    // entry lands in event 3.
    EXPECT_EQ(instrument.event(1).Amp1, 200000000);
    EXPECT_EQ(instrument.event(1).Type, "biphasic");
    EXPECT_EQ(instrument.event(3).Type, "monophasic");
    EXPECT_EQ(instrument.event(3).Dur1, 2000);
}

TEST(ConfigFile, DeeplyNestedOrHugeInputIsRejectedQuietly) {
    test::DocumentsDir dir;
    QByteArray nested = "Orvex Model Q7 Configuration File\n";
    nested += QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_FALSE(configFile::decode(nested));
    const QString path = dir.path("huge.orvexq7");
    // Name, header and JSON are all well formed here; the 2 MiB string leaves only the size to
    // refuse.
    ASSERT_TRUE(jsonStore::writeFileWhole(
        path, "Orvex Model Q7 Configuration File\n{\"a\": \"" + QByteArray(2 << 20, 'x') + "\"}"));
    EXPECT_FALSE(configFile::read(path));
}

}  // namespace
}  // namespace orvex
