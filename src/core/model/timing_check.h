#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace orvex {

class Instrument;

// One setting the instrument cannot play as the screens draw it: the red flags of the train
// and event banners, in words.
struct TimingProblem {
    QString block;    // "Train" or "Event 2"
    QString setting;  // "Period" or "Dur"
    QString text;     // "Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms"
};

// The problems of what one train plays: the train's own, as its banner flags them in the
// automatic mode set, then each played event's, in the order they first play. Events the train
// does not play are not looked at. Nothing is written to the model.
std::vector<TimingProblem> timingProblems(const Instrument& instrument);

QStringList problemTexts(const std::vector<TimingProblem>& problems);

}  // namespace orvex
