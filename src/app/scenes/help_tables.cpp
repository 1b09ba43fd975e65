/*
 * Turns an instrument's settings into the text of a read-only summary. helpSummary() reads the
 * configuration, the train and the event chosen by LibID, and fills three columns of label and
 * value rows. Enumerated settings go through helpDisplayName(), which finds the stored value in a
 * table and translates its text at that moment; quantities, times, frequencies and amplitudes are
 * formatted as numbers instead. The labels leave here as marked source strings, not yet
 * translated. The instrument is only read, and the result holds strings of its own.
 */
#include "app/scenes/help_tables.h"

#include <QCoreApplication>
#include <QHash>
#include <utility>
#include <vector>

#include "core/format/value_format.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

using Names = std::vector<std::pair<QString, QString>>;

// Built at the first call and shared afterwards. QT_TRANSLATE_NOOP only marks a text for the
// translators, so the tables hold source strings and do not depend on the language in use when
// they were built. The outer key is the setting; each pair is the stored value and its text.
const QHash<QString, Names>& tables() {
    static const QHash<QString, Names> all = {
        {"Mode",
         {{"intVolt", QT_TRANSLATE_NOOP("orvex::HelpTables", "Voltage")},
          {"intCurrent", QT_TRANSLATE_NOOP("orvex::HelpTables", "Current")},
          {"ext20VperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "Ext 20V/V")},
          {"ext10mAperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "Ext 10mA/V")},
          {"ext1mAperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "Ext 1mA/V")},
          {"ext100uAperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "Ext 100uA/V")}}},
        {"Trigger",
         {{"rising", QT_TRANSLATE_NOOP("orvex::HelpTables", "Rising")},
          {"falling", QT_TRANSLATE_NOOP("orvex::HelpTables", "Falling")}}},
        {"Auto",
         {{"none", QT_TRANSLATE_NOOP("orvex::HelpTables", "None")},
          {"count", QT_TRANSLATE_NOOP("orvex::HelpTables", "Count")},
          {"fill", QT_TRANSLATE_NOOP("orvex::HelpTables", "Fill")}}},
        {"Monitor",
         {{"scale100mVperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "0.1V/V")},
          {"scale1VperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "1V/V")},
          {"scale10VperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "10V/V")},
          {"scale20VperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "20V/V")},
          {"scale100uAperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "100uA/V")},
          {"scale1mAperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "1mA/V")},
          {"scale10mAperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "10mA/V")},
          {"scale100mAperV", QT_TRANSLATE_NOOP("orvex::HelpTables", "100mA/V")}}},
        {"Sync",
         {{"trainDelay", QT_TRANSLATE_NOOP("orvex::HelpTables", "Train Del.")},
          {"trainDuration", QT_TRANSLATE_NOOP("orvex::HelpTables", "Train Dur.")},
          {"eventDelay", QT_TRANSLATE_NOOP("orvex::HelpTables", "Event Del.")},
          {"eventDuration1", QT_TRANSLATE_NOOP("orvex::HelpTables", "Event Dur1")},
          {"eventDuration2", QT_TRANSLATE_NOOP("orvex::HelpTables", "Event Intr")},
          {"eventDuration3", QT_TRANSLATE_NOOP("orvex::HelpTables", "Event Dur2")},
          {"clockuS", QT_TRANSLATE_NOOP("orvex::HelpTables", "Clock uS")},
          {"clockmS", QT_TRANSLATE_NOOP("orvex::HelpTables", "Clock mS")},
          {"clockS", QT_TRANSLATE_NOOP("orvex::HelpTables", "Clock S")}}},
        {"PeriodOrFreq",
         {{"period", QT_TRANSLATE_NOOP("orvex::HelpTables", "Period")},
          {"frequency", QT_TRANSLATE_NOOP("orvex::HelpTables", "Frequency")}}},
        {"EventType",
         {{"monophasic", QT_TRANSLATE_NOOP("orvex::HelpTables", "Mono")},
          {"biphasic", QT_TRANSLATE_NOOP("orvex::HelpTables", "Bi")},
          {"asymm", QT_TRANSLATE_NOOP("orvex::HelpTables", "Asymm")},
          {"ramp", QT_TRANSLATE_NOOP("orvex::HelpTables", "Ramp")}}},
        {"TrainType",
         {{"mixed", QT_TRANSLATE_NOOP("orvex::HelpTables", "Mixed")},
          {"uniform", QT_TRANSLATE_NOOP("orvex::HelpTables", "Uniform")}}},
        {"OffsetOrHold",
         {{"hold", QT_TRANSLATE_NOOP("orvex::HelpTables", "Hold")},
          {"offset", QT_TRANSLATE_NOOP("orvex::HelpTables", "Offset")}}},
    };
    return all;
}

// Up to twelve significant digits without trailing zeros: 20 gives "20" and 0.5 gives "0.5". From
// 1e12 upwards the 'g' format changes to an exponent.
QString number(double value) {
    return QString::number(value, 'g', 12);
}

}  // namespace

// The value must match a stored name exactly, case included: "Mode" with "intCurrent" gives the
// translation of "Current", while "intcurrent" gives an empty string. An unset value also gives an
// empty string, and so does an unknown setting, for which value() returns an empty list.
QString helpDisplayName(const QString& setting, const std::optional<QString>& value) {
    if (!value) return {};
    for (const auto& [name, text] : tables().value(setting)) {
        if (name == *value)
            return QCoreApplication::translate("orvex::HelpTables", text.toUtf8().constData());
    }
    return {};
}

HelpSummary helpSummary(const Instrument& instrument) {
    const auto& config = instrument.Config;
    const auto& train = instrument.Train;
    // Decides the unit of three rows: the train's level and the event's two amplitudes. They are
    // formatted as amps when the mode is exactly intCurrent and as volts otherwise, also when no
    // mode is set.
    const bool current = config.Mode && *config.Mode == "intCurrent";
    auto amplitude = [current](double value) {
        return current ? calcDisplayAmps(value) : calcDisplayVolts(value);
    };
    HelpSummary s;
    // The position in the array is the row in the column, so inserting a line moves those below
    // it. These seven rows fill 0 to 6; rows 7 to 10 keep their empty strings.
    const HelpRow configRows[] = {
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Mode"), helpDisplayName("Mode", config.Mode)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Monitor"),
         helpDisplayName("Monitor", config.Monitor)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Trigger"),
         helpDisplayName("Trigger", config.Trigger)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Auto"), helpDisplayName("Auto", config.Auto)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Per/Freq"),
         helpDisplayName("PeriodOrFreq", config.PeriodOrFreq)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Sync 1"), helpDisplayName("Sync", config.Sync1)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Sync 2"), helpDisplayName("Sync", config.Sync2)},
    };
    // Two rows come from elsewhere than their label suggests: the uniform event number is kept in
    // the event list, not in the train, and the frequency is worked out from the train's period,
    // so the two rows change together.
    const HelpRow trainRows[] = {
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Train Type"),
         helpDisplayName("TrainType", train.Type)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Uniform #"), number(instrument.EventList.Uniform)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Train Delay"), calcDisplayTime(train.Delay)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Train Duration"), calcDisplayTime(train.Dur)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Train Period"), calcDisplayTime(train.Period)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Train Quantity"), number(train.Quantity)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Hold/Off"),
         helpDisplayName("OffsetOrHold", train.OffsetOrHold)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "H/O Level"), amplitude(train.Level)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Frequency"), calcDisplayFreq(train.Period)},
    };
    const Event& event = instrument.event(instrument.LibID);
    const HelpRow eventRows[] = {
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Event Type"),
         helpDisplayName("EventType", event.Type)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Quantity"), number(event.Quantity)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Delay"), calcDisplayTime(event.Delay)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Period"), calcDisplayTime(event.Period)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Dur 1"), calcDisplayTime(event.Dur1)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Amp 1"), amplitude(event.Amp1)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Intr"), calcDisplayTime(event.Intr)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Dur 2"), calcDisplayTime(event.Dur2)},
        {QT_TRANSLATE_NOOP("orvex::HelpTables", "Amp 2"), amplitude(event.Amp2)},
    };
    // The copies are not checked against the column's length: a table may have at most kHelpRows
    // (11) entries, and a twelfth would be written past the end of its column. A shorter table
    // leaves the remaining rows blank.
    std::copy(std::begin(configRows), std::end(configRows), s.config);
    std::copy(std::begin(trainRows), std::end(trainRows), s.train);
    std::copy(std::begin(eventRows), std::end(eventRows), s.event);
    return s;
}

}  // namespace orvex
