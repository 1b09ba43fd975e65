/*
 * Runs the timing check over a table of settings and compares its sentences with the expected
 * ones, including their order. Each case fills a fresh instrument through a small function, and
 * the same test body then serves the whole table. The body also calls the instrument's own event
 * and train checks and requires them to agree with the reported problems. Those checks write error
 * flags, so the flags are first confirmed to be untouched by the timing check.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/model/instrument.h"
#include "core/model/timing_check.h"

namespace orvex {
namespace {

// Times are in microseconds: 1500 is reported as 1.500 ms. With the defaults a monophasic pulse
// lasts 1000, and a biphasic one 1000 + 1000 + 1000 = 3000, because its second phase reuses Dur1.
// The fields are filled by position, so their order matters to the cases below.
struct Pulse {
    const char* type;
    double period;
    double quantity = 1;
    double delay = 0;
    double dur1 = 1000;
    double intr = 1000;
    double dur2 = 1000;
};

void setEvent(Instrument& instrument, int n, const Pulse& p) {
    Event& e = instrument.event(n);
    e.Type = QString(p.type);
    e.Period = p.period;
    e.Quantity = p.quantity;
    e.Delay = p.delay;
    e.Dur1 = p.dur1;
    e.Intr = p.intr;
    e.Dur2 = p.dur2;
}

// A uniform train of event 1 without an automatic mode, long enough for anything below.
void uniformTrain(Instrument& instrument, const char* autoMode = "none", double dur = 1000000,
                  double period = 1000000) {
    instrument.Config.Auto = QString(autoMode);
    instrument.Train.Type = QString("uniform");
    instrument.Train.Dur = dur;
    instrument.Train.Period = period;
    // Uniform holds an event number, so a case that wants another event has to overwrite it.
    instrument.EventList.Uniform = 1;
}

void mixedTrain(Instrument& instrument, std::vector<double> entries) {
    instrument.Config.Auto = QString("none");
    instrument.Train.Type = QString("mixed");
    instrument.Train.Dur = instrument.Train.Period = 1000000;
    // Slots beyond the given entries must be emptied, or events left in the list would play too.
    // The copy has no bounds check, so entries may not be longer than the slot array.
    instrument.EventList.Mixed.fill(EventList::kEmptySlot);
    std::copy(entries.begin(), entries.end(), instrument.EventList.Mixed.begin());
}

struct CheckCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::function<void(Instrument&)> settings;
    QStringList problems;
};

// GoogleTest finds this overload by argument lookup and prints the case name in failure messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class TimingCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(TimingCheck, SaysInWordsWhatTheScreensFlag) {
    const CheckCase& c = GetParam();
    Instrument instrument;
    c.settings(instrument);
    const std::vector<TimingProblem> problems = timingProblems(instrument);
    EXPECT_EQ(problemTexts(problems), c.problems);

    // The screens' own checks flag the same settings, and the check left their flags alone.
    const QString mode = instrument.Config.Auto.value_or("none");
    // An automatic mode derives some settings, and the timing check does not report on those:
    // "count" derives duration and period, "fill" only the period. The instrument's own train
    // check may still flag them, so its flags are masked with these two values before comparing.
    const bool periodShown = mode == "none", durationShown = mode != "count";
    const auto named = [&](const QString& block, const QString& setting) {
        return std::any_of(problems.begin(), problems.end(), [&](const TimingProblem& p) {
            return p.block == block && p.setting == setting;
        });
    };
    // This has to run before the loop below, because checkEventParameters sets err itself.
    for (int n = 1; n <= 20; ++n) EXPECT_FALSE(instrument.event(n).err) << n;
    for (int n : instrument.playedEventNumbers()) {
        const QString block = QString("Event %1").arg(n);
        EXPECT_EQ(named(block, "Period"), instrument.checkEventParameters(n))
            << block.toStdString();
    }
    // Read before checkTrainParameters for the same reason: that call writes both flags.
    EXPECT_FALSE(instrument.Train.perError || instrument.Train.durError);
    instrument.checkTrainParameters();
    EXPECT_EQ(named("Train", "Period"), periodShown && instrument.Train.perError);
    EXPECT_EQ(named("Train", "Dur"), durationShown && instrument.Train.durError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimingCheck,
    ::testing::Values(
        CheckCase{"MonophasicLongerThanItsPeriod",
                  [](Instrument& i) {
                      uniformTrain(i);
                      // Dur1 is 1500 against a period of 1000, while the train of 1000000 is long
                      // enough to stay out of the result.
                      setEvent(i, 1, {"monophasic", 1000, 1, 0, 1500});
                  },
                  {"Event 1: period 1.000 ms is shorter than its pulse, 1.500 ms"}},
        CheckCase{"BiphasicOfThreeMillisecondsInTwoAndAHalf",
                  [](Instrument& i) {
                      uniformTrain(i);
                      setEvent(i, 1, {"biphasic", 2500});
                  },
                  {"Event 1: period 2.500 ms is shorter than its pulse, 3.000 ms"}},
        CheckCase{"BiphasicOfThreeMillisecondsInThree",
                  [](Instrument& i) {
                      uniformTrain(i);
                      // A pulse of 3000 exactly fills its period of 3000, and equality is no
                      // problem.
                      setEvent(i, 1, {"biphasic", 3000});
                  },
                  {}},
        CheckCase{"AsymmetricAndRampNeedBothPhasesAndTheInterval",
                  [](Instrument& i) {
                      mixedTrain(i, {1, 2});
                      // Both shapes need Dur1 + Intr + Dur2 = 1000 + 1000 + 2000 = 4000. Event 1
                      // misses that by one microsecond, event 2 just meets it.
                      setEvent(i, 1, {"asymm", 3999, 1, 0, 1000, 1000, 2000});
                      setEvent(i, 2, {"ramp", 4000, 1, 0, 1000, 1000, 2000});
                  },
                  {"Event 1: period 3.999 ms is shorter than its pulse, 4.000 ms"}},
        CheckCase{"UniformTrainLongerThanItsDuration",
                  [](Instrument& i) {
                      uniformTrain(i, "none", 20000, 50000);
                      // The events take the delay plus quantity times period: 1000 + 3 x 10000 =
                      // 31000. That exceeds the duration of 20000 but fits the train period of
                      // 50000, so one problem is expected.
                      setEvent(i, 1, {"biphasic", 10000, 3, 1000});
                  },
                  {"Train: duration 20.000 ms is shorter than its events, 31.000 ms"}},
        CheckCase{"TrainPeriodShorterThanItsDuration",
                  [](Instrument& i) {
                      uniformTrain(i, "none", 50000, 40000);
                      // The single event of 10000 fits both train settings; what fails is the
                      // period of 40000 against the duration of 50000.
                      setEvent(i, 1, {"biphasic", 10000});
                  },
                  {"Train: period 40.000 ms is shorter than its duration, 50.000 ms"}},
        CheckCase{"TrainTooShortForItsEventsAndAnEventTooShortForItsPulse",
                  [](Instrument& i) {
                      uniformTrain(i, "none", 5000, 5000);
                      // 1000 + 5 x 2000 = 11000 exceeds both 5000s. Train problems come before
                      // event problems, and the train's period before its duration. Period and
                      // duration are equal, so no sentence compares those two.
                      setEvent(i, 1, {"biphasic", 2000, 5, 1000});
                  },
                  {"Train: period 5.000 ms is shorter than its events, 11.000 ms",
                   "Train: duration 5.000 ms is shorter than its events, 11.000 ms",
                   "Event 1: period 2.000 ms is shorter than its pulse, 3.000 ms"}},
        CheckCase{"FillDerivesThePeriodSoOnlyTheDurationCounts",
                  [](Instrument& i) {
                      uniformTrain(i, "fill", 5000, 4000);
                      // 5 x 2000 = 10000 exceeds the duration of 5000. The period of 4000 is too
                      // short as well, but goes unreported because this mode derives it.
                      setEvent(i, 1, {"monophasic", 2000, 5});
                  },
                  {"Train: duration 5.000 ms is shorter than its events, 10.000 ms"}},
        CheckCase{"CountDerivesDurationAndPeriod",
                  [](Instrument& i) {
                      uniformTrain(i, "count", 5000, 4000);
                      // The same pulses would break both train settings, yet neither is entered by
                      // the user in this mode, so the list stays empty.
                      setEvent(i, 1, {"monophasic", 2000, 5});
                  },
                  {}},
        CheckCase{"EventsTheTrainDoesNotPlayAreNotLookedAt",
                  [](Instrument& i) {
                      mixedTrain(i, {2});
                      setEvent(i, 2, {"monophasic", 2000});
                      // A period of 100 is far too short for a pulse of 3000, but event 5 is not
                      // in the mixed list.
                      setEvent(i, 5, {"biphasic", 100});
                  },
                  {}},
        CheckCase{"EachPlayedEventOnceInTheOrderItFirstPlays",
                  [](Instrument& i) {
                      // Event 3 stands in two slots and is reported once, ahead of event 1,
                      // because the order follows the slots and not the event numbers. The -1 is
                      // an empty slot.
                      mixedTrain(i, {3, -1, 1, 3});
                      setEvent(i, 1, {"monophasic", 500});
                      setEvent(i, 3, {"biphasic", 1500});
                  },
                  {"Event 3: period 1.500 ms is shorter than its pulse, 3.000 ms",
                   "Event 1: period 500 \xc2\xb5s is shorter than its pulse, 1.000 ms"}},
        CheckCase{"FivePulsesOfThreeMillisecondsEveryTwo",
                  [](Instrument& i) {
                      i.Config.Auto = QString("none");
                      i.Train.Type = QString("uniform");
                      i.Train.Dur = 50000;
                      i.Train.Period = 250000;
                      i.EventList.Uniform = 2;
                      // 1000 + 5 x 2000 = 11000 fits the train, so only the event is reported, and
                      // under its own number 2.
                      setEvent(i, 2, {"biphasic", 2000, 5, 1000});
                  },
                  {"Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex
