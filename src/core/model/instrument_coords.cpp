#include "core/model/instrument.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orvex {

namespace {

// Outlines are redrawn every frame for every tile, so a whole stimulus stays this small.
constexpr size_t kMaxStimulusPoints = 2000;
constexpr double kMaxRepetitions = 100;

enum class AutoMode { None, Count, Fill };

// An absent or unknown mode behaves as "none".
AutoMode autoModeOf(const Config& config) {
    if (config.Auto && *config.Auto == u"fill") return AutoMode::Fill;
    if (config.Auto && *config.Auto == u"count") return AutoMode::Count;
    return AutoMode::None;
}

// Event numbers come from files and from the instrument: only whole numbers 1 to 20 name one.
std::optional<int> eventNumber(double value) {
    if (!(value >= 1 && value <= 20) || value != std::floor(value)) return std::nullopt;
    return int(value);
}

using EventNumbers = QVarLengthArray<int, 20>;

// The events one train period plays, in order; a non-uniform train plays the mixed list.
EventNumbers playedEvents(const Instrument& instrument) {
    EventNumbers numbers;
    if (instrument.Train.Type && *instrument.Train.Type == u"uniform") {
        if (auto n = eventNumber(instrument.EventList.Uniform)) numbers.append(*n);
        return numbers;
    }
    for (double slot : instrument.EventList.Mixed) {
        if (auto n = eventNumber(slot)) numbers.append(*n);
    }
    return numbers;
}

int repetitions(double quantity) {
    if (!(quantity >= 1)) return 0;
    return int(std::floor(std::min(quantity, kMaxRepetitions)));
}

// The time the event's period has to hold; none for a type that draws nothing.
std::optional<double> shapeTime(const Event& event) {
    if (!event.Type) return std::nullopt;
    const QString& type = *event.Type;
    if (type == u"monophasic") return event.Dur1;
    if (type == u"biphasic") return 2 * event.Dur1 + event.Intr;
    if (type == u"asymm" || type == u"ramp") return event.Dur1 + event.Intr + event.Dur2;
    return std::nullopt;
}

void removePointsAfter(PointList& list, double limit) {
    size_t kept = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        if (list.x[k] <= limit) {
            list.x[kept] = list.x[k];
            list.y[kept] = list.y[k];
            ++kept;
        }
    }
    list.truncate(kept);
}

// The outline of one train period, of which only the first `keep` points are needed: events
// after the one that completes them are not drawn.
Instrument::EventCoords eventCoords(const Instrument& instrument, size_t keep) {
    const Train& train = instrument.Train;
    const AutoMode mode = autoModeOf(instrument.Config);
    const auto levels = train.levels();
    const bool cut = mode != AutoMode::Fill;
    const double limit = std::min(train.Dur, train.Period);
    const auto kept = [&](double x) { return !cut || x <= limit; };

    Instrument::EventCoords result;
    PointList& list = result.coords;
    list.append(0, levels.offset + levels.hold);
    size_t keptPoints = kept(0) ? 1 : 0;

    EventCoordsOptions options;
    options.getFull = true;
    options.getDelay = mode == AutoMode::None;
    options.offset = levels.offset;
    options.hold = levels.hold;

    const EventNumbers numbers = playedEvents(instrument);
    for (qsizetype i = 0; i < numbers.size() && keptPoints < keep; ++i) {
        const Event& event = instrument.event(numbers[i]);
        if (i == 0 && mode != AutoMode::None) result.firstDelay = event.Delay;
        // An event only needs the last x of what came before; drawing it on its own keeps the
        // copy that getCoords returns small.
        PointList part;
        part.append(list.lastX(), 0);
        event.getCoords(options, &part);
        for (size_t k = 1; k < part.size(); ++k) {
            list.append(part.x[k], part.y[k]);
            keptPoints += kept(part.x[k]) ? 1 : 0;
        }
    }
    if (cut) removePointsAfter(list, limit);
    list.truncate(keep);
    return result;
}

}  // namespace

Instrument::EventCoords Instrument::getEventCoords() const {
    return eventCoords(*this, std::numeric_limits<size_t>::max());
}

PointList Instrument::getCoords() const {
    const AutoMode mode = autoModeOf(Config);
    const auto levels = Train.levels();
    const double h = levels.hold;
    const double base = levels.offset + levels.hold;

    PointList list;
    if (Train.Delay > 0) {
        list.append(0, h);
        list.append(Train.Delay, h);
    } else {
        list.append(0, base);
    }

    // The head comes first, so no point of the period past the limit can reach the result.
    auto [period, firstDelay] = eventCoords(*this, kMaxStimulusPoints);
    int count = 1;
    if (mode == AutoMode::None) {
        if (Train.Dur < Train.Period) {
            period.append(Train.Dur, base);
            period.append(Train.Dur, h);
            period.append(Train.Period, h);
        } else {
            period.append(Train.Period, base);
        }
        count = repetitions(Train.Quantity);
    } else {
        const double start = list.lastX();
        list.append(start, base);
        list.append(start + firstDelay, base);
        if (mode == AutoMode::Fill) count = repetitions(Train.Quantity);
    }
    // Points past the limit are cut anyway, so stop repeating once it is reached.
    for (int k = 0; k < count && list.size() < kMaxStimulusPoints; ++k) {
        list.append(period, list.lastX());
    }
    if (mode != AutoMode::None) list.append(Train.Period + Train.Delay, base);
    list.append(list.lastX(), h);
    list.truncate(kMaxStimulusPoints);
    return list;
}

std::vector<int> Instrument::playedEventNumbers() const {
    const EventNumbers numbers = playedEvents(*this);
    return {numbers.begin(), numbers.end()};
}

std::optional<double> Instrument::eventShapeTime(int n) const {
    if (n < 1 || n > int(Event.size())) return std::nullopt;
    return shapeTime(event(n));
}

bool Instrument::eventPeriodTooShort(int n) const {
    const std::optional<double> needed = eventShapeTime(n);
    return needed && event(n).Period < *needed;
}

bool Instrument::checkEventParameters(int n) {
    if (n < 1 || n > int(Event.size())) return false;
    event(n).err = eventPeriodTooShort(n);
    return event(n).err;
}

// The events must fit the train as the outline plays them.
Instrument::TrainErrors Instrument::trainErrors() const {
    const double needed = getTotalEventDuration().total;
    const double D = Train.Dur;
    const double P = Train.Period;
    return {.perError = P < D || P < needed, .durError = D < needed};
}

bool Instrument::checkTrainParameters() {
    const TrainErrors errors = trainErrors();
    Train.perError = errors.perError;
    Train.durError = errors.durError;
    return Train.perError || Train.durError;
}

// The same delays as the outline: every event's without an automatic mode, otherwise only
// the first played event's, which starts the train.
Instrument::TotalEventDuration Instrument::getTotalEventDuration() const {
    TotalEventDuration result;
    const bool uniform = Train.Type && *Train.Type == u"uniform";
    const bool everyDelay = autoModeOf(Config) == AutoMode::None;
    const EventNumbers numbers = playedEvents(*this);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const orvex::Event& played = event(numbers[i]);
        if (everyDelay || i == 0) result.total += played.Delay;
        if (i == 0 && (uniform || !everyDelay)) result.firstDelay = played.Delay;
        result.total += played.Quantity * played.Period;
    }
    return result;
}

}  // namespace orvex
