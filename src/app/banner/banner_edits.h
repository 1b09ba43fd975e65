#pragma once

#include <QString>

#include "app/banner/banner_rows.h"
#include "core/model/setting_edit.h"

namespace orvex {

class Instrument;
struct UserSettings;

// What the banner's taps do to the model, each through the setting's one edit path. Nothing
// here talks to the instrument: the instrument's sender sends what an edit changed.
namespace bannerEdits {

// A row that a tap cycles to its next choice, and one that opens a list of its choices.
bool cycles(const BannerRow& row);
bool opensChoices(const BannerRow& row);

// Cycles a two- or three-way row to its next value.
EditOutcome cycle(Instrument& instrument, const BannerRow& row, int eventNumber);

// One "-" (sign -1) or "+" (sign +1) on a row with step buttons. A period whose step would
// leave it at or below zero, or a frequency at or below one step, is refused and changes
// nothing.
EditOutcome step(Instrument& instrument, const BannerRow& row, int eventNumber, int sign,
                 const UserSettings& settings);

// The current value of a row in model units, handed to the keypad as its starting point.
QString keypadValue(const Instrument& instrument, const BannerRow& row, int eventNumber,
                    const UserSettings& settings);

}  // namespace bannerEdits

}  // namespace orvex
