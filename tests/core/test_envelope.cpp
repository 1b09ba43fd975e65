// The envelope: its figures against hand-worked cases, the lab-wide file, the configuration
// file's block, the sender and the upload that refuse what lies beyond it, and the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <functional>

#include "core/files/config_file.h"
#include "core/model/action_log.h"
#include "core/model/envelope_check.h"
#include "core/model/envelope_edit.h"
#include "core/model/setting_edit.h"
#include "core/model/settings_diff.h"
#include "instrument_fixture.h"
#include "lab_envelope_fixture.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// Event 1 played alone by a uniform train, nothing under it.
void playEventOne(Instrument& i, const QString& mode) {
    i.Config.Mode = mode;
    i.Train.Type = QString("uniform");
    i.Train.Level = 0;
    i.EventList.Uniform = 1;
}

// One pulse in the instrument's units: times in µs, amplitudes in µA, or in µV where the mode
// takes a voltage (5000000 is 5.0 V). The default period of 10000 µs is 100 Hz, so only a case
// that sets its own period reaches a frequency limit.
struct Shape {
    const char* type;
    double amp1, dur1, intr, amp2, dur2;
    double period = 10000;
};

void shapeEventOne(Instrument& i, const Shape& s) {
    Event& e = i.event(1);
    e.Type = QString(s.type);
    e.Amp1 = s.amp1;
    e.Dur1 = s.dur1;
    e.Intr = s.intr;
    e.Amp2 = s.amp2;
    e.Dur2 = s.dur2;
    e.Period = s.period;
}

// One pulse, the limits it is held against and the figures expected. A case expects at most one
// breach, so its limits must be chosen such that no second one is exceeded.
struct FigureCase {
    const char* name;
    const char* mode;
    Shape shape;
    EnvelopeRecord limits;
    // Not compared in a voltage mode, where no charge is worked out; the 0 given there only fills
    // the place.
    double charge;                  // µC per phase, worked out by hand
    // Empty where the case gives no electrode area or runs in a voltage mode: without a charge and
    // an area there is neither a density nor a k.
    std::optional<double> density;  // µC/cm² per phase
    std::optional<double> k;
    const char* breach;  // the one breach expected, or ""
};

// GoogleTest finds this by the argument's type and prints the name when a case fails, instead of
// the bytes of the struct.
void PrintTo(const FigureCase& c, std::ostream* os) {
    *os << c.name;
}

// Starts from a record with no limits, so a case is checked against just what its lambda sets.
EnvelopeRecord limits(std::function<void(EnvelopeRecord&)> set) {
    EnvelopeRecord r;
    set(r);
    return r;
}

// µA times µs gives pC, so 420 × 500 = 210000 pC = 0.21 µC. The density divides by the area in cm²
// (mm² / 100), and k is log10 of density times charge. A figure equal to its limit is no breach:
// the first case meets 30 µC/cm² and the ramp meets 0.3 µC, and both expect none.
const FigureCase kFigureCases[] = {
    // 420 µA × 500 µs = 0.21 µC on 0.7 mm² (0.007 cm²): 30 µC/cm², exactly the limit.
    {"MonophasicAtTheDensityLimit",
     "intCurrent",
     {"monophasic", 420, 500, 0, 0, 0},
     limits([](EnvelopeRecord& r) {
         r.ElectrodeArea = 0.7;
         r.MaxChargeDensity = 30;
     }),
     0.21,
     30.0,
     std::log10(30.0 * 0.21),
     ""},
    // The same pulse on 0.5 mm²: 42 µC/cm².
    {"MonophasicAboveTheDensityLimit",
     "intCurrent",
     {"monophasic", 420, 500, 0, 0, 0},
     limits([](EnvelopeRecord& r) {
         // 0.21 µC / 0.005 cm² = 42. k comes to about 0.95 and is still reported, though no
         // ceiling is set for it.
         r.ElectrodeArea = 0.5;
         r.MaxChargeDensity = 30;
     }),
     0.21,
     42.0,
     std::log10(42.0 * 0.21),
     "Event 1: 42.0 µC/cm² per phase exceeds 30.0 (electrode 0.5 mm²)"},
    // Per phase, not per pulse: 1 mA × 200 µs = 0.2 µC on 1 mm², 20 µC/cm², k = log10(4).
    {"BiphasicCountsOnePhase",
     "intCurrent",
     {"biphasic", 1000, 200, 50, -1000, 200},
     limits([](EnvelopeRecord& r) {
         // Everything stays within its limit here: density 20 under 25, k 0.60 under 1.5, and the
         // two phases cancel to a net charge of 0. Counting both phases would give 40 µC/cm² and a
         // breach.
         r.ElectrodeArea = 1;
         r.MaxChargeDensity = 25;
         r.MaxShannonK = 1.5;
         r.MaxImbalance = 1;
     }),
     0.2,
     20.0,
     std::log10(4.0),
     ""},
    // 10 mA × 1 ms = 10 µC on 10 mm²: 100 µC/cm², k = 2 + 1.
    {"ShannonKAboveTheCeiling",
     "intCurrent",
     {"monophasic", 10000, 1000, 0, 0, 0},
     limits([](EnvelopeRecord& r) {
         // No density limit is set, so the 100 µC/cm² raises no breach of its own and k is the one
         // thing reported.
         r.ElectrodeArea = 10;
         r.MaxShannonK = 1.85;
     }),
     10.0,
     100.0,
     3.0,
     "Event 1: k 3.00 exceeds 1.85 (electrode 10 mm²)"},
    // Two balanced phases of 0.2 µC (2 mA × 100 µs, 0.5 mA × 400 µs).
    {"AsymmetricChargePerPhase",
     "intCurrent",
     {"asymm", 2000, 100, 50, -500, 400},
     limits([](EnvelopeRecord& r) { r.MaxChargePerPhase = 0.15; }),
     0.2,
     std::nullopt,
     std::nullopt,
     "Event 1: 0.20 µC per phase exceeds 0.15"},
    // A ramp's phase is its whole outline: 0.5·1 mA·100 µs + 1 mA·200 µs + 0.5·1 mA·100 µs.
    {"RampIsIntegratedWhole",
     "intCurrent",
     {"ramp", 1000, 100, 200, 1000, 100},
     limits([](EnvelopeRecord& r) { r.MaxChargePerPhase = 0.3; }),
     0.3,
     std::nullopt,
     std::nullopt,
     ""},
    // One phase alone is all net charge.
    {"MonophasicIsWhollyImbalanced",
     "intCurrent",
     {"monophasic", 100, 100, 0, 0, 0},
     limits([](EnvelopeRecord& r) { r.MaxImbalance = 50; }),
     0.01,
     std::nullopt,
     std::nullopt,
     "Event 1: net charge 100.0 % of the larger phase exceeds 50.0"},
    // External control at 1 mA per volt: 2 V asks for 2 mA.
    {"ExternalCurrentControl",
     "ext1mAperV",
     {"monophasic", 2000000, 100, 0, 0, 0},
     limits([](EnvelopeRecord& r) { r.MaxCurrent = 1.5; }),
     0.2,
     std::nullopt,
     std::nullopt,
     "Event 1: Amp 1 2.0 mA exceeds 1.5"},
    // In a voltage mode the charge limits do not apply, the voltage limit does.
    {"VoltageModeChecksTheAmplitudeOnly",
     "intVolt",
     {"monophasic", 5000000, 100000, 0, 0, 0},
     limits([](EnvelopeRecord& r) {
         // An area and a density limit this small would be exceeded many times over if the 5000000
         // were taken for a current; the single voltage breach shows that they are passed over.
         r.ElectrodeArea = 0.01;
         r.MaxChargeDensity = 1;
         r.MaxVoltage = 3;
     }),
     0,
     std::nullopt,
     std::nullopt,
     "Event 1: Amp 1 5.0 V exceeds 3.0"},
    {"PulseFrequency",
     "intCurrent",
     {"biphasic", 100, 100, 0, -100, 100, 1000},
     limits([](EnvelopeRecord& r) { r.MaxFrequency = 500; }),
     0.01,
     std::nullopt,
     std::nullopt,
     "Event 1: pulse frequency 1000.0 Hz exceeds 500.0"},
};

class EnvelopeFigures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(EnvelopeFigures, MatchTheHandWorkedCase) {
    const FigureCase& c = GetParam();
    Instrument instrument;
    playEventOne(instrument, c.mode);
    shapeEventOne(instrument, c.shape);
    instrument.Envelope = c.limits;
    const EnvelopeReport report = checkEnvelope(instrument);
    // One entry for each event that is played, and playEventOne plays just event 1.
    ASSERT_EQ(report.events.size(), 1u);
    const EventEnvelopeFigures& figures = report.events.front();
    // `current` tells whether the mode puts out a current. When it does not, the charge must be
    // missing, not zero.
    if (report.current) {
        ASSERT_TRUE(figures.chargePerPhase);
        EXPECT_NEAR(*figures.chargePerPhase, c.charge, 1e-9);
    } else {
        EXPECT_FALSE(figures.chargePerPhase);
    }
    // Presence is compared before the values, so a figure that is missing on one side fails here
    // and is never dereferenced below.
    EXPECT_EQ(figures.density.has_value(), c.density.has_value());
    if (figures.density && c.density) {
        EXPECT_NEAR(*figures.density, *c.density, 1e-9);
    }
    EXPECT_EQ(figures.k.has_value(), c.k.has_value());
    if (figures.k && c.k) {
        EXPECT_NEAR(*figures.k, *c.k, 1e-9);
    }
    // An empty breach text stands for an empty list, not for a list holding one empty text. The
    // comparison covers the whole list, so an extra breach fails the case too.
    const QStringList expected =
        *c.breach ? QStringList{QString::fromUtf8(c.breach)} : QStringList{};
    EXPECT_EQ(breachTexts(report.breaches), expected);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(HandWorked, EnvelopeFigures, ::testing::ValuesIn(kFigureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeCheck, LooksOnlyAtWhatThePlayedEventsAndTheLevelPutOut) {
    Instrument instrument;
    playEventOne(instrument, "intCurrent");
    shapeEventOne(instrument, {"monophasic", 1000, 100, 0, 0, 0});
    // Five times the limit set below, so the check would fail if it went through all events and
    // not just the played ones.
    instrument.event(2).Amp1 = 50000;  // 50 mA, never played
    EnvelopeRecord envelope;
    envelope.MaxCurrent = 10;
    instrument.Envelope = envelope;
    EXPECT_TRUE(checkEnvelope(instrument).breaches.empty());

    // A train offset lies under every phase.
    instrument.Train.OffsetOrHold = QString("offset");
    // 9.5 mA of offset and 1 mA of pulse are each within 10 mA; only their sum, 10.5, exceeds it.
    instrument.Train.Level = 9500;
    EXPECT_EQ(breachTexts(checkEnvelope(instrument).breaches),
              QStringList{"Event 1: Amp 1 on the offset 10.5 mA exceeds 10.0"});
    // A held level is not added to the phases: the event's 1 mA raises nothing, and the 12 mA is
    // reported for the train alone.
    instrument.Train.OffsetOrHold = QString("hold");
    instrument.Train.Level = 12000;
    EXPECT_EQ(breachTexts(checkEnvelope(instrument).breaches),
              QStringList{"Train: H/O Level 12.0 mA exceeds 10.0"});
}

TEST(EnvelopeCheck, WithoutAnEnvelopeNothingIsCheckedAndADensityLimitNeedsTheArea) {
    Instrument instrument;
    playEventOne(instrument, "intCurrent");
    // 100 mA for 100 ms, a pulse so large that a limit applied by default would show up as a
    // breach.
    shapeEventOne(instrument, {"monophasic", 100000, 100000, 0, 0, 0});
    EnvelopeReport report = checkEnvelope(instrument);
    EXPECT_FALSE(report.set());
    EXPECT_TRUE(report.breaches.empty());
    EXPECT_EQ(envelopeStatement(report), QString::fromLatin1(kNoEnvelope));

    EnvelopeRecord envelope;
    // A limit that cannot be worked out is itself a breach, so a forgotten area does not pass as
    // an envelope that is met.
    envelope.MaxChargeDensity = 30;
    instrument.Envelope = envelope;
    EXPECT_EQ(breachTexts(checkEnvelope(instrument).breaches),
              QStringList{"Envelope: charge density and k cannot be checked without the "
                          "electrode's area"});
}

// ---- The lab-wide file ---------------------------------------------------------------------

struct TighteningCase {
    // How one limit is settled when the instrument and the lab-wide file may each give it. An
    // empty value means that side sets none; the smaller of two given values applies.
    const char* name;
    std::optional<double> own;
    std::optional<double> lab;
    std::optional<double> applies;
};

void PrintTo(const TighteningCase& c, std::ostream* os) {
    *os << c.name;
}

const TighteningCase kTighteningCases[] = {
    {"TheLabsLimitWhenTheOwnIsLooser", 10, 5, 5},
    {"TheOwnLimitWhenItIsTighter", 3, 5, 3},
    {"TheLabsLimitWhenThereIsNoOwn", std::nullopt, 5, 5},
    {"TheOwnLimitWithoutALabLimit", 7, std::nullopt, 7},
};

class LabTightening : public ::testing::TestWithParam<TighteningCase> {};

TEST_P(LabTightening, TheStricterLimitApplies) {
    const TighteningCase& c = GetParam();
    test::LabEnvelopeFile lab;
    // MaxFrequency is in the file for every case, so the file holds a limit even when `lab` is
    // empty. It must also reach the result although the instrument's own record never names it.
    QJsonObject file{{"MaxFrequency", 1000}};
    if (c.lab) file["MaxCurrent"] = *c.lab;
    lab.write(QJsonDocument(file).toJson());
    Instrument instrument;
    if (c.own) {
        EnvelopeRecord own;
        own.MaxCurrent = c.own;
        instrument.Envelope = own;
    }
    const EnvelopeReport report = checkEnvelope(instrument);
    ASSERT_TRUE(report.lab.present);
    ASSERT_TRUE(report.limits);
    EXPECT_EQ(report.limits->MaxCurrent, c.applies);
    EXPECT_EQ(report.limits->MaxFrequency, 1000);
}

INSTANTIATE_TEST_SUITE_P(Limits, LabTightening, ::testing::ValuesIn(kTighteningCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LabEnvelope, TheOwnEnvelopeCannotLoosenItAndTheFileIsReadAgainWhenItChanges) {
    test::LabEnvelopeFile lab;
    Instrument instrument;
    playEventOne(instrument, "intCurrent");
    // Both phases are 8 mA in size, yet the breach expected below is a single line for the event,
    // naming Amp 1.
    shapeEventOne(instrument, {"biphasic", 8000, 100, 0, -8000, 100});
    EXPECT_FALSE(checkEnvelope(instrument).lab.present);
    lab.write(R"({"MaxCurrent": 5, "ElectrodeArea": 1000})");
    EnvelopeRecord loose;
    // Far looser than the lab's 5 mA. The edit itself is accepted and kept; the lab's limit is
    // brought in when the envelope is checked.
    loose.MaxCurrent = 100;
    loose.ElectrodeArea = 2;
    ASSERT_EQ(editEnvelope(instrument, loose), EditOutcome::Changed);
    const EnvelopeReport report = checkEnvelope(instrument);
    EXPECT_EQ(breachTexts(report.breaches), QStringList{"Event 1: Amp 1 8.0 mA exceeds 5.0"});
    // The electrode is the instrument's own.
    EXPECT_EQ(report.limits->ElectrodeArea, 2);
    // 8 mA lies between the old limit of 5 and the new one of 9, so a result kept from the first
    // reading would still report a breach.
    lab.write(R"({"MaxCurrent": 9})");
    EXPECT_TRUE(checkEnvelope(instrument).breaches.empty());
    lab.remove();
    EXPECT_FALSE(checkEnvelope(instrument).lab.present);
}

// Contents of a lab-wide file that must not be taken for limits, with the reason given in brackets
// at the end of the breach text.
struct UnreadableLabCase {
    const char* name;
    QByteArray contents;
    const char* reason;
};

void PrintTo(const UnreadableLabCase& c, std::ostream* os) {
    *os << c.name;
}

// The key in the second case is misspelt on purpose. If unknown keys were skipped, the lab's
// current limit would vanish without a word; here it blocks sending until the file is corrected.
const UnreadableLabCase kUnreadableLabCases[] = {
    {"Malformed", "{\"MaxCurrent\": 5", "not a JSON object"},
    {"AKeyWeDoNotKnow", R"({"MaxCurent": 5})", "MaxCurent cannot be read"},
    {"ALimitWrittenAsText", R"({"MaxCurrent": "5"})", "MaxCurrent cannot be read"},
    {"ANegativeLimit", R"({"MaxFrequency": -1})", "MaxFrequency cannot be read"},
};

class UnreadableLab : public ::testing::TestWithParam<UnreadableLabCase> {};

TEST_P(UnreadableLab, RefusesEverySendAndSaysWhy) {
    const UnreadableLabCase& c = GetParam();
    test::LabEnvelopeFile lab;
    lab.write(c.contents);
    // A new instrument has no envelope of its own, so the one breach can only come from the file.
    Instrument instrument;
    EXPECT_EQ(breachTexts(checkEnvelope(instrument).breaches),
              QStringList{QStringLiteral("Envelope: the lab-wide envelope %1 cannot be read (%2)")
                              .arg(lab.path(), QString::fromLatin1(c.reason))});
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableLab, ::testing::ValuesIn(kUnreadableLabCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LabEnvelope, OnlyARegularFileIsRead) {
    test::LabEnvelopeFile lab;
    // The folder counts as a lab-wide envelope that is present but has an error. Were it treated
    // as absent, the lab's limits would silently stop applying.
    ASSERT_TRUE(QDir().mkpath(lab.path()));  // a folder where the file should be
    const EnvelopeReport report = checkEnvelope(Instrument{});
    EXPECT_TRUE(report.lab.present);
    EXPECT_FALSE(report.lab.error.isEmpty());
    EXPECT_EQ(report.breaches.size(), 1u);
}

// ---- The configuration file's block --------------------------------------------------------

TEST(EnvelopeBlock, RoundTripsThroughAConfigurationFile) {
    Instrument instrument;
    EnvelopeRecord envelope;
    envelope.ElectrodeArea = 0.5;
    envelope.MaxChargeDensity = 30;
    envelope.MaxShannonK = 1.85;
    instrument.Envelope = envelope;
    // Goes through the file's bytes and back, then through setMenuVals, so both the coding and the
    // loading must carry the block.
    const auto decoded = configFile::decode(configFile::encode(instrument.getSettings()));
    ASSERT_TRUE(decoded && decoded->Envelope);
    EXPECT_EQ(*decoded->Envelope, envelope);
    Instrument loaded;
    loaded.setMenuVals(*decoded);
    EXPECT_EQ(loaded.Envelope, envelope);
}

TEST(EnvelopeBlock, IsIgnoredByTheSettingsAndOlderFilesLoadAsBefore) {
    Instrument source;
    source.Train.Delay = 7000;
    source.event(2).Amp1 = 2500000;
    const SettingsSnapshot plain = source.getSettings();
    QJsonObject withBlock = plain.toJson();
    // One limit that is known and one key that is not, as a file from a later version might hold.
    withBlock["Envelope"] = QJsonObject{{"MaxVoltage", 1}, {"FutureLimit", 3}};
    const QByteArray newer =
        configFile::kHeader.toUtf8() + "\n" + QJsonDocument(withBlock).toJson();
    const auto older = configFile::decode(configFile::encode(plain));
    const auto read = configFile::decode(newer);
    ASSERT_TRUE(older && read);
    EXPECT_FALSE(older->Envelope);
    // What a reader applies with setMenuVals is the same with the block as without it.
    Instrument a, b;
    a.setMenuVals(*older);
    b.setMenuVals(*read);
    // b holds an envelope and a does not, yet no difference is found: compareSnapshots does not
    // count the block among the settings.
    EXPECT_TRUE(compareSnapshots(a.getSettings(), b.getSettings()).empty());
    EXPECT_EQ(a.Train.Delay, 7000);
    EXPECT_EQ(b.event(2).Amp1, 2500000);
    // A key this version does not know is not taken for no limit.
    ASSERT_TRUE(b.Envelope);
    EXPECT_EQ(b.Envelope->unreadable, QStringList{"FutureLimit"});
    EXPECT_EQ(breachTexts(checkEnvelope(b).breaches),
              QStringList{"Envelope: FutureLimit cannot be read"});
    // And it stays unreadable when the file is saved again.
    const auto again = configFile::decode(configFile::encode(b.getSettings()));
    ASSERT_TRUE(again && again->Envelope);
    // The unknown key survives decoding, loading and encoding. If saving dropped it, the next load
    // would find a record without the complaint and sending would be let through.
    EXPECT_EQ(again->Envelope->unreadable, QStringList{"FutureLimit"});
}

// The snapshot's optional has two empty states that must be kept apart. No record means the file
// says nothing, and the instrument's limits stay; a record without limits is a statement and
// removes them.
TEST(EnvelopeBlock, AFileWithoutOneKeepsTheInstrumentsAndAnEmptyOneClearsIt) {
    Instrument instrument;
    EnvelopeRecord envelope;
    envelope.MaxCurrent = 5;
    instrument.Envelope = envelope;
    SettingsSnapshot file = Instrument{}.getSettings();
    ASSERT_FALSE(file.Envelope);
    editAll(instrument, file);
    EXPECT_EQ(instrument.Envelope, envelope);
    file.Envelope = EnvelopeRecord{};
    editAll(instrument, file);
    EXPECT_FALSE(instrument.Envelope);
}

// ---- Sending, uploading and the log --------------------------------------------------------

class EnvelopeSendTest : public test::InstrumentFixture {
protected:
    // Collects what the instrument logs, in order. The sink captures `this`, so the previous one
    // is kept and put back in the destructor, before `logged` is gone.
    EnvelopeSendTest() {
        previousSink_ = setActionSink([this](const Instrument&, const QString& action,
                                             const QString& outcome, const QJsonObject& details) {
            logged.push_back({action, outcome, details});
        });
    }
    ~EnvelopeSendTest() override { setActionSink(previousSink_); }

    // Leaves a connected instrument playing a balanced 1 mA pulse under a limit of 5 mA.
    // editEnvelope writes a log entry of its own, so the log is cleared last and the tests count
    // from zero.
    void SetUp() override {
        connect();
        playEventOne(*instrument, "intCurrent");
        shapeEventOne(*instrument, {"biphasic", 1000, 100, 0, -1000, 100});
        EnvelopeRecord envelope;
        envelope.MaxCurrent = 5;
        editEnvelope(*instrument, envelope);
        logged.clear();
    }
    // Runs one round of sending, lets the answers come in and returns the commands of that round
    // without the leading pin number. The peer's list is cleared afterwards, so a second call
    // returns only what is new.
    std::vector<QString> sendAndAnswer() {
        instrument->sendChanges();
        drain();
        std::vector<QString> lines;
        const QString prefix = QString::number(pin) + " ";
        for (const QString& line : commands())
            lines.push_back(line.startsWith(prefix) ? line.mid(prefix.size()) : line);
        peer->commands.clear();
        return lines;
    }

    struct Logged {
        QString action, outcome;
        QJsonObject details;
    };
    std::vector<Logged> logged;

private:
    ActionSink previousSink_;
};

TEST_F(EnvelopeSendTest, AnEditBeyondTheEnvelopeIsKeptButSentOnlyOnceItIsWithinIt) {
    instrument->running = true;
    ASSERT_EQ(edit(*instrument, Setting::EventAmp1, 8000.0, 1), EditOutcome::Changed);
    EXPECT_EQ(sendAndAnswer(), std::vector<QString>{});
    EXPECT_EQ(sendAndAnswer(), std::vector<QString>{});  // every frame: still nothing
    EXPECT_EQ(instrument->event(1).Amp1, 8000);
    // The refused edit stays marked as changed, which is what lets it go out later without being
    // entered again.
    EXPECT_TRUE(instrument->pendingChanges().eventChanged(1));
    EXPECT_EQ(instrument->envelopeNotice, QString::fromLatin1(kEnvelopeRefused));
    ASSERT_EQ(logged.size(), 1u);  // said once, with what exceeds it
    EXPECT_EQ(logged[0].outcome, "not sent: the settings exceed the envelope");
    EXPECT_EQ(logged[0].details["breaches"].toArray(),
              QJsonArray{"Event 1: Amp 1 8.0 mA exceeds 5.0"});

    // The envelope is changed; the output still runs, so it is stopped around the writes.
    EnvelopeRecord wider;
    wider.MaxCurrent = 10;
    editEnvelope(*instrument, wider);
    // The amplitude edit has also moved Amp 2 to -8000, as the event is biphasic, so two values
    // are written between the stop and the restart. Both are sent now that 8 mA is within 10.
    EXPECT_EQ(sendAndAnswer(),
              (std::vector<QString>{"s a s", "s m 10 7 8000", "s m 10 10 -8000", "s a r"}));
    EXPECT_TRUE(instrument->envelopeNotice.isEmpty());
    EXPECT_FALSE(instrument->pendingChanges().any());
}

TEST_F(EnvelopeSendTest, ChangesThatWaitedNeverRestartAnOutputStoppedMeanwhile) {
    instrument->running = true;
    edit(*instrument, Setting::EventAmp1, 8000.0, 1);
    EXPECT_EQ(sendAndAnswer(), std::vector<QString>{});
    // Whether to stop and restart is decided when the changes are sent, not when they were made.
    // An answer remembered from the first attempt would end in a restart here.
    instrument->running = false;  // the operator stopped it
    edit(*instrument, Setting::EventAmp1, 4000.0, 1);
    EXPECT_EQ(sendAndAnswer(), (std::vector<QString>{"s m 10 7 4000", "s m 10 10 -4000"}));
}

TEST_F(EnvelopeSendTest, AnUploadBeyondItSendsNothingNotEvenTheStop) {
    // Written straight into the event, not through edit(), so the upload's own check has to find
    // the breach.
    instrument->event(1).Amp1 = 8000;
    instrument->event(1).Amp2 = -8000;
    EXPECT_FALSE(instrument->uploadSettings());
    drain();
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].action, "upload");
    EXPECT_EQ(logged[0].outcome, "not sent: the settings exceed the envelope");
    // A snapshot that would leave a breach is checked as the instrument would hold it.
    SettingsSnapshot within = instrument->getSettings();
    (*within.Event)[0]->Amp1 = 2000;
    // The snapshot still carries Amp 2 at -8000, beyond the limit of 5 mA. That it is accepted
    // shows that the raw values are not what is checked: in a biphasic event Amp 2 follows Amp 1,
    // here to -2000.
    EXPECT_TRUE(instrument->uploadSettings(within));
    drain();
    const std::vector<QString> sent = sendAndAnswer();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "s a s");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "s m 10 7 2000"), sent.end());
    // Each upload names the envelope it was checked against.
    const auto answered = std::find_if(logged.begin(), logged.end(), [](const Logged& l) {
        return l.action == "upload" && l.outcome == "answered";
    });
    ASSERT_NE(answered, logged.end());
    EXPECT_EQ(answered->details["envelope"].toObject(), (QJsonObject{{"MaxCurrent", 5}}));
}

TEST_F(EnvelopeSendTest, ADeltaUploadBeyondItSendsNothingEither) {
    // Amp 1 is changed in a copy only; the instrument itself stays within its envelope, so it is
    // the snapshot handed over that must be checked.
    SettingsSnapshot beyond = instrument->getSettings();
    (*beyond.Event)[0]->Amp1 = 8000;
    EXPECT_FALSE(instrument->uploadChanges(beyond));
    drain();
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].outcome, "not sent: the settings exceed the envelope");
    EXPECT_EQ(instrument->envelopeNotice, QString::fromLatin1(kEnvelopeRefused));
}

TEST_F(EnvelopeSendTest, EveryChangeOfTheEnvelopeIsLoggedWithTheOldAndTheNewValues) {
    EnvelopeRecord next;
    next.MaxCurrent = 5;
    next.ElectrodeArea = 0.5;
    EXPECT_EQ(editEnvelope(*instrument, next), EditOutcome::Changed);
    // Neither a repeated record nor a refused value may write a log entry; the two entries counted
    // below come from the first edit and from editAll.
    EXPECT_EQ(editEnvelope(*instrument, next), EditOutcome::Unchanged);
    EXPECT_EQ(editEnvelopeValue(*instrument, envelopeKeys()[0], -1.0), EditOutcome::Refused);
    SettingsSnapshot file = instrument->getSettings();
    file.Envelope = EnvelopeRecord{};
    editAll(*instrument, file);  // a loaded file without limits
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].action, "envelope");
    EXPECT_EQ(logged[0].outcome,
              "changed from max. current 5 mA to electrode area 0.5 mm², max. current 5 mA");
    EXPECT_EQ(logged[0].details["old"].toObject(), (QJsonObject{{"MaxCurrent", 5}}));
    EXPECT_EQ(logged[0].details["new"].toObject(),
              (QJsonObject{{"ElectrodeArea", 0.5}, {"MaxCurrent", 5}}));
    EXPECT_EQ(logged[1].outcome, "changed from electrode area 0.5 mm², max. current 5 mA to none");
    // Null stands for having no envelope at all, which an empty object would not make clear.
    EXPECT_TRUE(logged[1].details["new"].isNull());
}

}  // namespace
}  // namespace orvex
