#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/setting_field.h"

namespace orvex {

// Which block of an instrument a setting belongs to.
enum class SettingBlock : std::uint8_t { Identity, Config, Train, EventList, Event };

// Every setting a person or a script edits, as every front end names it: the banner's rows, the
// keypad, the step buttons, the chart's handles, the train screen's tiles and Python's
// attributes. An event setting names its event by number beside it.
enum class Setting : std::uint8_t {
    InstrumentName,
    Description,
    Mode,
    Monitor,
    Trigger,
    Auto,
    Output,
    PeriodOrFreq,
    Sync1,
    Sync2,
    TrainType,
    TrainDelay,
    TrainDur,
    TrainPeriod,
    TrainQuantity,
    TrainOffsetOrHold,
    TrainLevel,
    Uniform,
    EventType,
    EventDelay,
    EventQuantity,
    EventPeriod,
    EventDur1,
    EventAmp1,
    EventIntr,
    EventDur2,
    EventAmp2,
};

// What the setting's description says of it: its block, its record key (the name in files and,
// in snake case, in Python), the label the screens show and its kind.
struct SettingInfo {
    Setting setting;
    SettingBlock block;
    const char* key;
    const char* label;
    SettingKind kind;
};

const SettingInfo& settingInfo(Setting setting);
// Every setting, in the order an upload sends their blocks.
const std::vector<SettingInfo>& allSettings();
std::optional<Setting> settingOf(SettingBlock block, const QString& key);

}  // namespace orvex
