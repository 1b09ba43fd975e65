/*
 * Maps the internal names of enumerated settings to display labels and defines the order of their
 * choices. labelsFor picks the table of a setting, and LabelTable then searches it from the front
 * by exact name. Each table is a function-local static, built on first use and kept for the rest
 * of the run, so pointers and references to it stay valid and callers don't own them. The tables
 * store untranslated source text, which labelOf translates at each call.
 */
#include "app/banner/label_table.h"

#include <QCoreApplication>

namespace orvex {

// Gives the internal names, not the labels.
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
        // The context given to translate must equal the one in the QT_TRANSLATE_NOOP marks below,
        // or the lookup finds nothing and the source text is shown.
        if (entry.first == *name)
            return QCoreApplication::translate("orvex::LabelTable",
                                               entry.second.toUtf8().constData());
    }
    // A name that already starts with '#' is left alone, so "#7" does not become "##7", while an
    // unlisted "foo" reads "#foo".
    return name->startsWith('#') ? *name : "#" + *name;
}

QString LabelTable::next(const std::optional<QString>& name) const {
    // With no name the loop is skipped, and the first entry is returned below.
    for (size_t i = 0; name && i < entries_.size(); ++i) {
        // The remainder wraps the last entry to the first: for "fill" in the auto table, i is 2
        // and 3 % 3 is 0, which gives "none".
        if (entries_[i].first == *name) return entries_[(i + 1) % entries_.size()].first;
    }
    // Needs a table with at least one entry, since front on an empty vector is undefined.
    return entries_.front().first;
}

namespace labelTables {

// bannerEdits takes a null result to mean that a row has no choices, so a new enumerated setting
// needs a case here before it can be cycled or opened as a list.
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
        // Both sync outputs offer the same choices and share one table.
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

// The first string of each entry must match the name the model holds, character for character,
// because searches compare it exactly and next hands it back to be stored.
const LabelTable& modeLabels() {
    static const LabelTable table(
        {{"intVolt", QT_TRANSLATE_NOOP("orvex::LabelTable", "Voltage")},
         {"intCurrent", QT_TRANSLATE_NOOP("orvex::LabelTable", "Current")},
         {"ext20VperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "Ext 20V/V")},
         {"ext10mAperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "Ext 10mA/V")},
         {"ext1mAperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "Ext 1mA/V")},
         {"ext100uAperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "Ext 100uA/V")}});
    return table;
}

const LabelTable& triggerLabels() {
    static const LabelTable table({{"rising", QT_TRANSLATE_NOOP("orvex::LabelTable", "Rising")},
                                   {"falling", QT_TRANSLATE_NOOP("orvex::LabelTable", "Falling")}});
    return table;
}

// A tap goes from "none" to "count" to "fill" and round again.
const LabelTable& autoLabels() {
    static const LabelTable table({{"none", QT_TRANSLATE_NOOP("orvex::LabelTable", "None")},
                                   {"count", QT_TRANSLATE_NOOP("orvex::LabelTable", "Count")},
                                   {"fill", QT_TRANSLATE_NOOP("orvex::LabelTable", "Fill")}});
    return table;
}

// The current scales read one decade lower than their names: that is what they measure.
const LabelTable& monitorLabels() {
    // Only the four current entries are shifted: "scale1mAperV" reads "100uA/V", while
    // "scale1VperV" reads "1V/V".
    static const LabelTable table(
        {{"scale100mVperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "0.1V/V")},
         {"scale1VperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "1V/V")},
         {"scale10VperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "10V/V")},
         {"scale20VperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "20V/V")},
         {"scale100uAperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "10uA/V")},
         {"scale1mAperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "100uA/V")},
         {"scale10mAperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "1mA/V")},
         {"scale100mAperV", QT_TRANSLATE_NOOP("orvex::LabelTable", "10mA/V")}});
    return table;
}

// The numbers in names and labels differ: "eventDuration2" is shown as "Event Intr" and
// "eventDuration3" as "Event Dur2". Don't derive one from the other.
const LabelTable& syncLabels() {
    static const LabelTable table(
        {{"trainDelay", QT_TRANSLATE_NOOP("orvex::LabelTable", "Train Del.")},
         {"trainDuration", QT_TRANSLATE_NOOP("orvex::LabelTable", "Train Dur.")},
         {"eventDelay", QT_TRANSLATE_NOOP("orvex::LabelTable", "Event Del.")},
         {"eventDuration1", QT_TRANSLATE_NOOP("orvex::LabelTable", "Event Dur1")},
         {"eventDuration2", QT_TRANSLATE_NOOP("orvex::LabelTable", "Event Intr")},
         {"eventDuration3", QT_TRANSLATE_NOOP("orvex::LabelTable", "Event Dur2")},
         {"eventWidth", QT_TRANSLATE_NOOP("orvex::LabelTable", "Event Width")},
         {"clockuS", QT_TRANSLATE_NOOP("orvex::LabelTable", "Clock uS")},
         {"clockmS", QT_TRANSLATE_NOOP("orvex::LabelTable", "Clock mS")}});
    return table;
}

// bannerEdits::step compares the held name with the literal "frequency" to choose its arithmetic,
// so renaming that entry here alone would make periods step by time.
const LabelTable& periodOrFreqLabels() {
    static const LabelTable table(
        {{"period", QT_TRANSLATE_NOOP("orvex::LabelTable", "Period")},
         {"frequency", QT_TRANSLATE_NOOP("orvex::LabelTable", "Frequency")}});
    return table;
}

// Being first, "on" is also what next gives for an unknown or absent value.
const LabelTable& outputLabels() {
    static const LabelTable table({{"on", QT_TRANSLATE_NOOP("orvex::LabelTable", "Enabled")},
                                   {"off", QT_TRANSLATE_NOOP("orvex::LabelTable", "Disabled")}});
    return table;
}

const LabelTable& trainTypeLabels() {
    static const LabelTable table({{"mixed", QT_TRANSLATE_NOOP("orvex::LabelTable", "Mixed")},
                                   {"uniform", QT_TRANSLATE_NOOP("orvex::LabelTable", "Uniform")}});
    return table;
}

const LabelTable& offsetOrHoldLabels() {
    static const LabelTable table({{"hold", QT_TRANSLATE_NOOP("orvex::LabelTable", "Hold")},
                                   {"offset", QT_TRANSLATE_NOOP("orvex::LabelTable", "Offset")}});
    return table;
}

// With four choices this setting is left out of bannerEdits::cycles, so its row opens a list.
const LabelTable& eventTypeLabels() {
    static const LabelTable table({{"monophasic", QT_TRANSLATE_NOOP("orvex::LabelTable", "Mono")},
                                   {"biphasic", QT_TRANSLATE_NOOP("orvex::LabelTable", "Bi")},
                                   {"asymm", QT_TRANSLATE_NOOP("orvex::LabelTable", "Asymm")},
                                   {"ramp", QT_TRANSLATE_NOOP("orvex::LabelTable", "Ramp")}});
    return table;
}

}  // namespace labelTables

}  // namespace orvex
