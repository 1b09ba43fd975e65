#include "app/banner/banner_edits.h"

#include <algorithm>
#include <cmath>

#include "app/banner/label_table.h"
#include "core/model/instrument.h"
#include "core/session/my_data.h"

namespace orvex::bannerEdits {

namespace {

Event& libraryEvent(Instrument& instrument) {
    return instrument.event(std::clamp(instrument.LibID, 1, 20));
}
const Event& libraryEvent(const Instrument& instrument) {
    return instrument.event(std::clamp(instrument.LibID, 1, 20));
}

void cycleField(std::optional<QString>& field, const LabelTable& table) {
    field = table.next(field);
}

QString number(double value) {
    return QString::number(value, 'g', 15);
}

}  // namespace

void raiseFlags(Instrument& instrument, BannerScreen screen) {
    ChangeFlags& flags = instrument.changes;
    switch (screen) {
        case BannerScreen::Train:
        case BannerScreen::Home:
            flags.raise(ChangeFlag::updateTrain);
            flags.raise(ChangeFlag::updateConfig);
            break;
        case BannerScreen::Event:
            flags.raise(ChangeFlag::updatePulse);
            flags.raise(ChangeFlag::updateEvent);
            break;
        case BannerScreen::Help:
            break;
    }
}

bool cycle(Instrument& instrument, BannerScreen screen, const QString& id) {
    using namespace labelTables;
    if (id == "Type" && screen == BannerScreen::Train) {
        cycleField(instrument.Train.Type, trainTypeLabels());
    } else if (id == "Hold/Off") {
        cycleField(instrument.Train.OffsetOrHold, offsetOrHoldLabels());
    } else if (id == "Output") {
        cycleField(instrument.Config.Output, outputLabels());
    } else if (id == "Trigger") {
        cycleField(instrument.Config.Trigger, triggerLabels());
    } else if (id == "Auto") {
        cycleField(instrument.Config.Auto, autoLabels());
        adjustTrainForAuto(instrument);
    } else if (id == "Per/Freq") {
        cycleField(instrument.Config.PeriodOrFreq, periodOrFreqLabels());
        instrument.changes.raise(ChangeFlag::updatePeriods);
    } else {
        return false;
    }
    raiseFlags(instrument, screen);
    return true;
}

void adjustTrainForAuto(Instrument& instrument) {
    Train& train = instrument.Train;
    const QString mode = instrument.Config.Auto.value_or(QString());
    if (mode == "none") {
        train.Quantity = train.Stored.Quantity;
        train.Period = train.Stored.Period;
        train.Dur = train.Stored.Dur;
    } else if (mode == "count") {
        train.Quantity = 1;
        train.Dur = instrument.getTotalEventDuration().total;
        train.Period = train.Dur;
    } else if (mode == "fill") {
        train.Stored.Quantity = train.Quantity;
        train.Stored.Period = train.Period;
        train.Stored.Dur = train.Dur;
        train.Period = train.Dur;
    }
}

bool deriveTrain(Instrument& instrument) {
    Train& train = instrument.Train;
    const QString mode = instrument.Config.Auto.value_or(QString());
    if (mode == "count") {
        train.Quantity = 1;
        train.Dur = instrument.getTotalEventDuration().total;
        train.Period = train.Dur;
    } else if (mode == "fill") {
        const Instrument::TotalEventDuration span = instrument.getTotalEventDuration();
        const double each = span.total - span.firstDelay;
        train.Period = train.Dur;
        if (each == 0) return false;
        train.Quantity = std::floor((train.Dur - span.firstDelay) / each);
    }
    return true;
}

void step(Instrument& instrument, BannerScreen screen, const QString& id, int sign,
          const UserSettings& settings) {
    const double timeStep = sign * settings.timeSteps;
    const double ampStep = sign * settings.ampSteps;
    const bool onTrain = screen == BannerScreen::Train;
    Train& train = instrument.Train;
    Event& event = libraryEvent(instrument);
    double& quantity = onTrain ? train.Quantity : event.Quantity;
    double& delay = onTrain ? train.Delay : event.Delay;
    double& period = onTrain ? train.Period : event.Period;
    auto floored = [&](double& value) { value = std::max(0.0, value + timeStep); };

    if (id == "Quantity") {
        quantity += sign;
    } else if (id == "Delay") {
        delay += timeStep;
    } else if (id == "Duration" && onTrain) {
        train.Dur += timeStep;
    } else if (id == "Period") {
        if (instrument.Config.PeriodOrFreq.value_or(QString()) == "frequency") {
            // One frequency step up or down, kept above one step.
            const double candidate = 1 / (1 / period + sign / settings.freqSteps);
            if (1 / candidate > 1 / settings.freqSteps) period = candidate;
        } else {
            const double candidate = period + timeStep;
            if (candidate > 0) period = candidate;
        }
    } else if (id == "Dur 1") {
        floored(event.Dur1);
    } else if (id == "Dur 2") {
        floored(event.Dur2);
    } else if (id == "Intr") {
        floored(event.Intr);
    } else if (id == "Amp 1") {
        event.Amp1 += ampStep;
    } else if (id == "Amp 2") {
        event.Amp2 += ampStep;
    } else if (id == "H/O Level" && onTrain) {
        train.Level += ampStep;
    }

    raiseFlags(instrument, screen);
    if (screen == BannerScreen::Event) instrument.changes.raise(ChangeFlag::updateConfig);
}

QString keypadValue(const Instrument& instrument, BannerScreen screen, const QString& id,
                    const UserSettings& settings) {
    const bool onTrain = screen == BannerScreen::Train;
    const Train& train = instrument.Train;
    const Event& event = libraryEvent(instrument);
    const double period = onTrain ? train.Period : event.Period;
    if (id == "Duration") return number(train.Dur);
    if (id == "Dur 1") return number(event.Dur1);
    if (id == "Dur 2") return number(event.Dur2);
    if (id == "Amp 1") return number(event.Amp1);
    if (id == "Amp 2") return number(event.Amp2);
    if (id == "Intr") return number(event.Intr);
    if (id == "Period") return number(period);
    if (id == "Frequency") return number(1 / (period / 1000000));
    if (id == "Delay") return number(onTrain ? train.Delay : event.Delay);
    if (id == "Quantity") return number(onTrain ? train.Quantity : event.Quantity);
    if (id == "Uniform #") return number(instrument.EventList.Uniform);
    if (id == "H/O Level") return number(train.Level);
    if (id == "Freq. Step") return number(settings.freqSteps);
    if (id == "Time Step") return number(settings.timeSteps);
    if (id == "Amp. Step") return number(settings.ampSteps);
    if (id == "Name") return instrument.InstrumentName;
    if (id == "Protocol") return instrument.Description;
    if (id == "Address") return instrument.connection.address;
    return "Value";
}

}  // namespace orvex::bannerEdits
