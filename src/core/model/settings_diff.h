#pragma once

#include <QString>
#include <vector>

#include "core/model/settings_snapshot.h"

namespace orvex {

// One setting that two snapshots hold differently, with both values as the screens show them
// ("—" for a value that one side lacks).
struct SettingDifference {
    QString block;  // "Instrument", "Config", "Train", "EventList" or "Event n"
    QString key;    // the record key, "Mixed n" for slot n of the mixed list
    QString screen;
    QString instrument;
    bool operator==(const SettingDifference&) const = default;
};

// The settings that the instrument holds and that differ, block by block in upload order.
// Settings kept by the application only (names, LibID, PeriodOrFreq, the derived Frequency)
// are not compared.
std::vector<SettingDifference> compareSnapshots(const SettingsSnapshot& screen,
                                                const SettingsSnapshot& instrument);

}  // namespace orvex
