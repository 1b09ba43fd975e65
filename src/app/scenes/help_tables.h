#pragma once

#include <QString>
#include <optional>

namespace orvex {

class Instrument;

// The configure screen's own names for enumerated settings ("Mode", "Monitor", "Trigger",
// "Auto", "Sync", "PeriodOrFreq", "EventType", "TrainType", "OffsetOrHold"). They differ from
// the banner's: monitor scales read as their value names say, and the sync choices have
// "Clock S". A value without an entry shows no text.
QString helpDisplayName(const QString& setting, const std::optional<QString>& value);

// The summary's three columns, each up to eleven rows of a label and the text its box shows.
struct HelpRow {
    QString label;
    QString value;
};
inline constexpr int kHelpRows = 11;
struct HelpSummary {
    HelpRow config[kHelpRows];
    HelpRow train[kHelpRows];
    HelpRow event[kHelpRows];
};
// For event `LibID` of the instrument (which must be 1 to 20).
HelpSummary helpSummary(const Instrument& instrument);

}  // namespace orvex
