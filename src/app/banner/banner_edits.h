#pragma once

#include <QString>

#include "app/banner/banner_rows.h"

namespace orvex {

class Instrument;
struct UserSettings;

// What the banner does to the model. Nothing here talks to the instrument: values go into the
// blocks and the showing screen sends them when it takes the flags.
namespace bannerEdits {

// The flags a cycled row, a choice or a step raises on each screen.
void raiseFlags(Instrument& instrument, BannerScreen screen);

// Cycles a two- or three-way row to its next value; false for a row that does not cycle.
// "Auto" adjusts the train, "Per/Freq" raises updatePeriods as well.
bool cycle(Instrument& instrument, BannerScreen screen, const QString& id);

// The train after "Auto" took a new value.
void adjustTrainForAuto(Instrument& instrument);

// What the automatic modes derive, written on every frame without a flag. Returns false when
// "fill" cannot derive a quantity (the events' span equals the first delay), which is kept.
bool deriveTrain(Instrument& instrument);

// One "-" (sign -1) or "+" (sign +1) on a row with step buttons; raises the flags even when
// a period step is refused.
void step(Instrument& instrument, BannerScreen screen, const QString& id, int sign,
          const UserSettings& settings);

// The current value of a row in model units, handed to the keypad as its starting point.
QString keypadValue(const Instrument& instrument, BannerScreen screen, const QString& id,
                    const UserSettings& settings);

}  // namespace bannerEdits

}  // namespace orvex
