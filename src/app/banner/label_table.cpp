#include "app/banner/label_table.h"

namespace orvex {

QStringList LabelTable::order() const {
    QStringList names;
    for (const Entry& entry : entries_) names << entry.first;
    return names;
}

bool LabelTable::contains(const std::optional<QString>& name) const {
    if (!name) return false;
    for (const Entry& entry : entries_) {
        if (entry.first == *name) return true;
    }
    return false;
}

QString LabelTable::labelOf(const std::optional<QString>& name) const {
    if (!name) return "#?";
    for (const Entry& entry : entries_) {
        if (entry.first == *name) return entry.second;
    }
    return name->startsWith('#') ? *name : "#" + *name;
}

QString LabelTable::next(const std::optional<QString>& name) const {
    for (size_t i = 0; name && i < entries_.size(); ++i) {
        if (entries_[i].first == *name) return entries_[(i + 1) % entries_.size()].first;
    }
    return entries_.front().first;
}

namespace labelTables {

const LabelTable* labelsFor(Setting setting) {
    switch (setting) {
        case Setting::Mode:
            return &modeLabels();
        case Setting::Monitor:
            return &monitorLabels();
        case Setting::Trigger:
            return &triggerLabels();
        case Setting::Auto:
            return &autoLabels();
        case Setting::Output:
            return &outputLabels();
        case Setting::PeriodOrFreq:
            return &periodOrFreqLabels();
        case Setting::Sync1:
        case Setting::Sync2:
            return &syncLabels();
        case Setting::TrainType:
            return &trainTypeLabels();
        case Setting::TrainOffsetOrHold:
            return &offsetOrHoldLabels();
        case Setting::EventType:
            return &eventTypeLabels();
        default:
            return nullptr;
    }
}

const LabelTable& modeLabels() {
    static const LabelTable table({{"intVolt", "Voltage"},
                                   {"intCurrent", "Current"},
                                   {"ext20VperV", "Ext 20V/V"},
                                   {"ext10mAperV", "Ext 10mA/V"},
                                   {"ext1mAperV", "Ext 1mA/V"},
                                   {"ext100uAperV", "Ext 100uA/V"}});
    return table;
}

const LabelTable& triggerLabels() {
    static const LabelTable table({{"rising", "Rising"}, {"falling", "Falling"}});
    return table;
}

const LabelTable& autoLabels() {
    static const LabelTable table({{"none", "None"}, {"count", "Count"}, {"fill", "Fill"}});
    return table;
}

// The current scales read one decade lower than their names: that is what they measure.
const LabelTable& monitorLabels() {
    static const LabelTable table({{"scale100mVperV", "0.1V/V"},
                                   {"scale1VperV", "1V/V"},
                                   {"scale10VperV", "10V/V"},
                                   {"scale20VperV", "20V/V"},
                                   {"scale100uAperV", "10uA/V"},
                                   {"scale1mAperV", "100uA/V"},
                                   {"scale10mAperV", "1mA/V"},
                                   {"scale100mAperV", "10mA/V"}});
    return table;
}

const LabelTable& syncLabels() {
    static const LabelTable table({{"trainDelay", "Train Del."},
                                   {"trainDuration", "Train Dur."},
                                   {"eventDelay", "Event Del."},
                                   {"eventDuration1", "Event Dur1"},
                                   {"eventDuration2", "Event Intr"},
                                   {"eventDuration3", "Event Dur2"},
                                   {"eventWidth", "Event Width"},
                                   {"clockuS", "Clock uS"},
                                   {"clockmS", "Clock mS"}});
    return table;
}

const LabelTable& periodOrFreqLabels() {
    static const LabelTable table({{"period", "Period"}, {"frequency", "Frequency"}});
    return table;
}

const LabelTable& outputLabels() {
    static const LabelTable table({{"on", "Enabled"}, {"off", "Disabled"}});
    return table;
}

const LabelTable& trainTypeLabels() {
    static const LabelTable table({{"mixed", "Mixed"}, {"uniform", "Uniform"}});
    return table;
}

const LabelTable& offsetOrHoldLabels() {
    static const LabelTable table({{"hold", "Hold"}, {"offset", "Offset"}});
    return table;
}

const LabelTable& eventTypeLabels() {
    static const LabelTable table(
        {{"monophasic", "Mono"}, {"biphasic", "Bi"}, {"asymm", "Asymm"}, {"ramp", "Ramp"}});
    return table;
}

}  // namespace labelTables

}  // namespace orvex
