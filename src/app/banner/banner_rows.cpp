/*
 * Holds the fixed row layout of each banner screen and answers questions about single rows. Small
 * helpers build the rows, and the tables are made once, on the first call of bannerRows, then
 * shared by reference for the rest of the run. Rows are found again by their label, so a label
 * serves as a key as well as display text. Rows without a setting are told apart by that text
 * alone.
 */
#include "app/banner/banner_rows.h"

#include "app/scenes/scene_names.h"

namespace orvex {

namespace {

// The initialisers here and in the helpers below follow the field order of BannerRow, so
// reordering its fields would change their meaning.
BannerRow edits(Setting setting, bool steps = false) {
    return {settingInfo(setting).label, true, steps, setting};
}
BannerRow stepped(Setting setting) {
    return edits(setting, true);
}
// Names the same setting as the period row, so both rows edit one value; only the asFrequency flag
// tells them apart.
BannerRow frequencyOf(Setting period) {
    return {"Frequency", true, false, period, true};
}
// The id is matched as a literal in rowKindOf and in bannerEdits::keypadValue, so a changed
// spelling must be changed there too.
BannerRow own(const char* id) {
    return {id, true, false, std::nullopt};
}
// Fills a place so that the step sizes stay in the last three positions.
BannerRow spacer() {
    return {QString(), false, false, std::nullopt};
}

}  // namespace

std::optional<BannerScreen> bannerScreenOf(const QString& sceneName) {
    if (sceneName == sceneNames::train) return BannerScreen::Train;
    if (sceneName == sceneNames::event) return BannerScreen::Event;
    if (sceneName == sceneNames::home) return BannerScreen::Home;
    if (sceneName == sceneNames::help) return BannerScreen::Help;
    return std::nullopt;
}

// Each table must list all thirteen rows. A shorter list would still compile, and the missing rows
// would be default ones, with a box and an empty id.
const BannerRows& bannerRows(BannerScreen screen) {
    using S = Setting;
    static const BannerRows train = {edits(S::Auto),          edits(S::TrainType),
                                     edits(S::Uniform),       stepped(S::TrainQuantity),
                                     stepped(S::TrainDelay),  stepped(S::TrainDur),
                                     stepped(S::TrainPeriod), edits(S::TrainOffsetOrHold),
                                     stepped(S::TrainLevel),  frequencyOf(S::TrainPeriod),
                                     own("Freq. Step"),       own("Time Step"),
                                     own("Amp. Step")};
    static const BannerRows event = {edits(S::EventType),    stepped(S::EventQuantity),
                                     stepped(S::EventDelay), stepped(S::EventPeriod),
                                     stepped(S::EventDur1),  stepped(S::EventAmp1),
                                     stepped(S::EventIntr),  stepped(S::EventDur2),
                                     stepped(S::EventAmp2),  frequencyOf(S::EventPeriod),
                                     own("Freq. Step"),      own("Time Step"),
                                     own("Amp. Step")};
    static const BannerRows home = {edits(S::InstrumentName), edits(S::Description),
                                    edits(S::PeriodOrFreq),   edits(S::Mode),
                                    edits(S::Sync1),          edits(S::Sync2),
                                    edits(S::Trigger),        edits(S::Monitor),
                                    edits(S::Output),         spacer(),
                                    own("Freq. Step"),        own("Time Step"),
                                    own("Amp. Step")};
    static const BannerRows help = {
        own("App. Rev."),  own("Firmware"),  own("Serial #"), own("Local Pin"), own("Address"),
        own("Comms"),      spacer(),         spacer(),        spacer(),         spacer(),
        own("Freq. Step"), own("Time Step"), own("Amp. Step")};
    switch (screen) {
        case BannerScreen::Train:
            return train;
        case BannerScreen::Event:
            return event;
        case BannerScreen::Home:
            return home;
        // Help leaves the switch for the final return, which also gives every path a result.
        case BannerScreen::Help:
            break;
    }
    return help;
}

std::optional<BannerRow> bannerRow(BannerScreen screen, const QString& id) {
    for (const BannerRow& row : bannerRows(screen)) {
        // Testing hasBox keeps an empty id from matching a spacer. The caller gets a copy of the
        // row, not a reference into the table.
        if (row.hasBox && row.id == id) return row;
    }
    return std::nullopt;
}

RowKind rowKindOf(const BannerRow& row) {
    // Must come before the look at the setting: a frequency row names a period setting, whose own
    // kind would otherwise decide.
    if (row.asFrequency || row.id == "Freq. Step") return RowKind::Frequency;
    if (row.id == "Time Step") return RowKind::Time;
    if (row.id == "Amp. Step") return RowKind::Amplitude;
    if (row.id == "Local Pin") return RowKind::Unitless;
    if (row.id == "Address") return RowKind::Native;
    // Reached by spacers and by the help rows not matched above, such as "Firmware" and "Comms".
    if (!row.setting) return RowKind::Fixed;
    switch (settingInfo(*row.setting).kind) {
        case SettingKind::Time:
            return RowKind::Time;
        case SettingKind::Frequency:
            return RowKind::Frequency;
        case SettingKind::Amplitude:
            return RowKind::Amplitude;
        case SettingKind::Count:
            return RowKind::Unitless;
        case SettingKind::Text:
            return RowKind::Native;
        // Choices are picked by tapping, so an enumerated setting counts as Fixed.
        case SettingKind::Enumeration:
            break;
    }
    return RowKind::Fixed;
}

}  // namespace orvex
