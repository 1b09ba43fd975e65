#pragma once

#include <QString>
#include <array>
#include <optional>

namespace orvex {

// The four screens that show the banner, each with its own rows and flags.
enum class BannerScreen { Train, Event, Home, Help };

// The screen of a scene name; nothing for a scene without a banner.
std::optional<BannerScreen> bannerScreenOf(const QString& sceneName);

// One row of the banner. The id is also the label; a row without a box is a spacer.
struct BannerRow {
    QString id;
    bool hasBox = true;
    bool hasSteps = false;
};

inline constexpr int kBannerRowCount = 13;
using BannerRows = std::array<BannerRow, kBannerRowCount>;

// Top to bottom; the last three are the step sizes. On the train and event screens the
// "Frequency" row is laid onto the "Period" row when drawn.
const BannerRows& bannerRows(BannerScreen screen);

// The kind of value a row holds, which picks the keypad and the step rule.
enum class RowKind { Time, Frequency, Amplitude, Unitless, Native, Fixed };
RowKind rowKindOf(const QString& id);

}  // namespace orvex
