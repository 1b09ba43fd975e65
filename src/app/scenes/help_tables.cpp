#include "app/scenes/help_tables.h"

#include <QHash>
#include <utility>
#include <vector>

#include "core/format/value_format.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

using Names = std::vector<std::pair<QString, QString>>;

const QHash<QString, Names>& tables() {
    static const QHash<QString, Names> all = {
        {"Mode",
         {{"intVolt", "Voltage"},
          {"intCurrent", "Current"},
          {"ext20VperV", "Ext 20V/V"},
          {"ext10mAperV", "Ext 10mA/V"},
          {"ext1mAperV", "Ext 1mA/V"},
          {"ext100uAperV", "Ext 100uA/V"}}},
        {"Trigger", {{"rising", "Rising"}, {"falling", "Falling"}}},
        {"Auto", {{"none", "None"}, {"count", "Count"}, {"fill", "Fill"}}},
        {"Monitor",
         {{"scale100mVperV", "0.1V/V"},
          {"scale1VperV", "1V/V"},
          {"scale10VperV", "10V/V"},
          {"scale20VperV", "20V/V"},
          {"scale100uAperV", "100uA/V"},
          {"scale1mAperV", "1mA/V"},
          {"scale10mAperV", "10mA/V"},
          {"scale100mAperV", "100mA/V"}}},
        {"Sync",
         {{"trainDelay", "Train Del."},
          {"trainDuration", "Train Dur."},
          {"eventDelay", "Event Del."},
          {"eventDuration1", "Event Dur1"},
          {"eventDuration2", "Event Intr"},
          {"eventDuration3", "Event Dur2"},
          {"clockuS", "Clock uS"},
          {"clockmS", "Clock mS"},
          {"clockS", "Clock S"}}},
        {"PeriodOrFreq", {{"period", "Period"}, {"frequency", "Frequency"}}},
        {"EventType",
         {{"monophasic", "Mono"}, {"biphasic", "Bi"}, {"asymm", "Asymm"}, {"ramp", "Ramp"}}},
        {"TrainType", {{"mixed", "Mixed"}, {"uniform", "Uniform"}}},
        {"OffsetOrHold", {{"hold", "Hold"}, {"offset", "Offset"}}},
    };
    return all;
}

QString number(double value) {
    return QString::number(value, 'g', 12);
}

}  // namespace

QString helpDisplayName(const QString& setting, const std::optional<QString>& value) {
    if (!value) return {};
    for (const auto& [name, text] : tables().value(setting)) {
        if (name == *value) return text;
    }
    return {};
}

HelpSummary helpSummary(const Instrument& instrument) {
    const auto& config = instrument.Config;
    const auto& train = instrument.Train;
    const bool current = config.Mode && *config.Mode == "intCurrent";
    auto amplitude = [current](double value) {
        return current ? calcDisplayAmps(value) : calcDisplayVolts(value);
    };
    HelpSummary s;
    const HelpRow configRows[] = {
        {"Mode", helpDisplayName("Mode", config.Mode)},
        {"Monitor", helpDisplayName("Monitor", config.Monitor)},
        {"Trigger", helpDisplayName("Trigger", config.Trigger)},
        {"Auto", helpDisplayName("Auto", config.Auto)},
        {"Per/Freq", helpDisplayName("PeriodOrFreq", config.PeriodOrFreq)},
        {"Sync 1", helpDisplayName("Sync", config.Sync1)},
        {"Sync 2", helpDisplayName("Sync", config.Sync2)},
    };
    const HelpRow trainRows[] = {
        {"Train Type", helpDisplayName("TrainType", train.Type)},
        {"Uniform #", number(instrument.EventList.Uniform)},
        {"Train Delay", calcDisplayTime(train.Delay)},
        {"Train Duration", calcDisplayTime(train.Dur)},
        {"Train Period", calcDisplayTime(train.Period)},
        {"Train Quantity", number(train.Quantity)},
        {"Hold/Off", helpDisplayName("OffsetOrHold", train.OffsetOrHold)},
        {"H/O Level", amplitude(train.Level)},
        {"Frequency", calcDisplayFreq(train.Period)},
    };
    const Event& event = instrument.event(instrument.LibID);
    const HelpRow eventRows[] = {
        {"Event Type", helpDisplayName("EventType", event.Type)},
        {"Quantity", number(event.Quantity)},
        {"Delay", calcDisplayTime(event.Delay)},
        {"Period", calcDisplayTime(event.Period)},
        {"Dur 1", calcDisplayTime(event.Dur1)},
        {"Amp 1", amplitude(event.Amp1)},
        {"Intr", calcDisplayTime(event.Intr)},
        {"Dur 2", calcDisplayTime(event.Dur2)},
        {"Amp 2", amplitude(event.Amp2)},
    };
    std::copy(std::begin(configRows), std::end(configRows), s.config);
    std::copy(std::begin(trainRows), std::end(trainRows), s.train);
    std::copy(std::begin(eventRows), std::end(eventRows), s.event);
    return s;
}

}  // namespace orvex
