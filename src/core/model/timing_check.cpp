/*
 * Puts into words the timing conflicts of the train an instrument would play. The train's own
 * error flags are read first and filtered by the automatic mode, then each distinct played event
 * is tested once. The conflicts themselves are decided by the instrument; this code chooses which
 * to report and which times to quote.
 */
#include "core/model/timing_check.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/format/value_format.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

QString time(double us) {
    return calcDisplayTime(us).trimmed();
}

}  // namespace

std::vector<TimingProblem> timingProblems(const Instrument& instrument) {
    std::vector<TimingProblem> problems;
    const Train& train = instrument.Train;
    // An unset mode counts as "none", so both the period and the duration are checked.
    const QString mode = instrument.Config.Auto.value_or(QStringLiteral("none"));
    // "count" derives the duration and the period from the events, "fill" the period from
    // the duration: the banner flags only what the user sets.
    const bool periodSet = mode != u"count" && mode != u"fill";
    const bool durationSet = mode != u"count";
    const Instrument::TrainErrors errors = instrument.trainErrors();
    const double events = instrument.getTotalEventDuration().total;
    if (periodSet && errors.perError) {
        // The text quotes the longer of the two limits. With a flagged period of 40000, a duration
        // of 50000 and events totalling 30000, it names the duration; were the events 60000, it
        // would name them instead.
        const bool byDuration = train.Dur >= events;
        problems.push_back(
            {"Train", "Period",
             (byDuration
                  ? QCoreApplication::translate("orvex::TimingCheck",
                                                "Train: period %1 is shorter than its duration, %2")
                  : QCoreApplication::translate("orvex::TimingCheck",
                                                "Train: period %1 is shorter than its events, %2"))
                 .arg(time(train.Period), time(byDuration ? train.Dur : events))});
    }
    if (durationSet && errors.durError) {
        problems.push_back(
            {"Train", "Dur",
             QCoreApplication::translate("orvex::TimingCheck",
                                         "Train: duration %1 is shorter than its events, %2")
                 .arg(time(train.Dur), time(events))});
    }
    std::vector<int> seen;
    for (int n : instrument.playedEventNumbers()) {
        // A train may play an event more than once: the order 2, 1, 2 reports on 2 and then 1,
        // without a second entry for 2.
        if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
        seen.push_back(n);
        if (!instrument.eventPeriodTooShort(n)) continue;
        const QString block = QStringLiteral("Event %1").arg(n);
        problems.push_back(
            {block, "Period",
             QCoreApplication::translate("orvex::TimingCheck",
                                         "Event %1: period %2 is shorter than its pulse, %3")
                 .arg(QString::number(n), time(instrument.event(n).Period),
                      time(instrument.eventShapeTime(n).value_or(0)))});
    }
    return problems;
}

QStringList problemTexts(const std::vector<TimingProblem>& problems) {
    QStringList texts;
    for (const TimingProblem& p : problems) texts << p.text;
    return texts;
}

}  // namespace orvex
