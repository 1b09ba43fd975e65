/*
 * Builds, once, a list that describes every setting and looks settings up in it by enum value or
 * by block and key. kNamed ties each Setting to its block and record key; build takes the label
 * and kind from the block's field table where there is one, so they are not repeated here.
 * settingInfo uses the enum value as an index, which works only while kNamed keeps the order of
 * the enum.
 */
#include "core/model/setting_id.h"

#include <QtGlobal>

#include "core/model/instrument.h"

namespace orvex {

namespace {

struct Named {
    Setting setting;
    SettingBlock block;
    const char* key;
};

// A new setting goes at the same position here as in the Setting enum. TrainType, for example, has
// the value 10 and is the eleventh row.
constexpr Named kNamed[] = {
    {Setting::InstrumentName, SettingBlock::Identity, "InstrumentName"},
    {Setting::Description, SettingBlock::Identity, "Description"},
    {Setting::Mode, SettingBlock::Config, "Mode"},
    {Setting::Monitor, SettingBlock::Config, "Monitor"},
    {Setting::Trigger, SettingBlock::Config, "Trigger"},
    {Setting::Auto, SettingBlock::Config, "Auto"},
    {Setting::Output, SettingBlock::Config, "Output"},
    {Setting::PeriodOrFreq, SettingBlock::Config, "PeriodOrFreq"},
    {Setting::Sync1, SettingBlock::Config, "Sync1"},
    {Setting::Sync2, SettingBlock::Config, "Sync2"},
    {Setting::TrainType, SettingBlock::Train, "Type"},
    {Setting::TrainDelay, SettingBlock::Train, "Delay"},
    {Setting::TrainDur, SettingBlock::Train, "Dur"},
    {Setting::TrainPeriod, SettingBlock::Train, "Period"},
    {Setting::TrainQuantity, SettingBlock::Train, "Quantity"},
    {Setting::TrainOffsetOrHold, SettingBlock::Train, "OffsetOrHold"},
    {Setting::TrainLevel, SettingBlock::Train, "Level"},
    {Setting::Uniform, SettingBlock::EventList, "Uniform"},
    {Setting::EventType, SettingBlock::Event, "Type"},
    {Setting::EventDelay, SettingBlock::Event, "Delay"},
    {Setting::EventQuantity, SettingBlock::Event, "Quantity"},
    {Setting::EventPeriod, SettingBlock::Event, "Period"},
    {Setting::EventDur1, SettingBlock::Event, "Dur1"},
    {Setting::EventAmp1, SettingBlock::Event, "Amp1"},
    {Setting::EventIntr, SettingBlock::Event, "Intr"},
    {Setting::EventDur2, SettingBlock::Event, "Dur2"},
    {Setting::EventAmp2, SettingBlock::Event, "Amp2"},
};

// The label and kind come from the block's own description of the setting.
template <class Block, class Record>
SettingInfo describedBy(const FieldTable<Block, Record>& table, const Named& named) {
    const auto& f = table.field(named.key);
    return {named.setting, named.block, f.key, f.label, f.kind};
}

std::vector<SettingInfo> build() {
    std::vector<SettingInfo> all;
    for (const Named& named : kNamed) {
        switch (named.block) {
            case SettingBlock::Identity:
                all.push_back(describedBy(Instrument::identityFields(), named));
                break;
            case SettingBlock::Config:
                all.push_back(describedBy(Config::fields(), named));
                break;
            case SettingBlock::Train:
                all.push_back(describedBy(Train::fields(), named));
                break;
            case SettingBlock::Event:
                all.push_back(describedBy(Event::fields(), named));
                break;
            case SettingBlock::EventList:
                // Uniform is not looked up in a field table, so its label and kind stand here.
                all.push_back(
                    {named.setting, named.block, named.key, "Uniform #", SettingKind::Count});
                break;
        }
        // Checked in debug builds: a row out of order would make settingInfo return another
        // setting's description.
        Q_ASSERT(all.back().setting == Setting(all.size() - 1));
    }
    return all;
}

}  // namespace

const std::vector<SettingInfo>& allSettings() {
    // Built on the first call and kept until the program ends, so references from settingInfo stay
    // valid.
    static const std::vector<SettingInfo> all = build();
    return all;
}

const SettingInfo& settingInfo(Setting setting) {
    // A value outside the enum makes at() throw instead of reading past the list.
    return allSettings().at(size_t(setting));
}

std::optional<Setting> settingOf(SettingBlock block, const QString& key) {
    for (const SettingInfo& info : allSettings()) {
        // The block is part of the search because keys repeat: "Type" and "Delay" exist in both
        // Train and Event. The match is case-sensitive.
        if (info.block == block && key == QLatin1String(info.key)) return info.setting;
    }
    return std::nullopt;
}

}  // namespace orvex
