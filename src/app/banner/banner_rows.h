#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/model/setting_id.h"

namespace orvex {

// The four screens that show the banner, each with its own rows.
enum class BannerScreen { Train, Event, Home, Help };

// The screen of a scene name; nothing for a scene without a banner.
std::optional<BannerScreen> bannerScreenOf(const QString& sceneName);

// One row of the banner. A row that edits an instrument setting names it, and shows the label
// the setting's description gives; the step sizes and the configure screen's rows have labels
// of their own. The id is the label; a row without a box is a spacer.
struct BannerRow {
    QString id;
    bool hasBox = true;
    bool hasSteps = false;
    std::optional<Setting> setting;
    bool asFrequency = false;  // a period, shown and entered as its frequency
};

inline constexpr int kBannerRowCount = 13;
using BannerRows = std::array<BannerRow, kBannerRowCount>;

// Top to bottom; the last three are the step sizes. On the train and event screens the
// "Frequency" row is laid onto the "Period" row when drawn.
const BannerRows& bannerRows(BannerScreen screen);
// The row of that id on the screen, or nothing.
std::optional<BannerRow> bannerRow(BannerScreen screen, const QString& id);

// The kind of value a row holds, which picks the keypad and the step rule.
enum class RowKind { Time, Frequency, Amplitude, Unitless, Native, Fixed };
RowKind rowKindOf(const BannerRow& row);

}  // namespace orvex
