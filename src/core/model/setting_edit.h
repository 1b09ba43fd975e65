#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "core/model/setting_field.h"
#include "core/model/setting_id.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

class Instrument;

enum class EditOutcome { Changed, Unchanged, Refused };

// The one way a person or a script changes a setting: the value is clamped by the setting's
// description, what follows from it is applied (a biphasic event's mirrored phase, the
// frequency of a period, the train of an automatic mode, the event the screens show), it is
// stored and what changed is marked for the instrument's sender. Nothing is sent here. A name
// outside the setting's enumeration or a number that is not finite is refused and changes
// nothing; an edit that leaves every setting as it was marks nothing. `event` is the event's
// number for event settings.
EditOutcome edit(Instrument& instrument, Setting setting, const SettingValue& value, int event = 0);
// The mixed list's twenty slots at once (0 or below is an empty slot).
EditOutcome editMixed(Instrument& instrument, const std::array<double, 20>& entries);
// Event `n` takes every setting of the record that it holds.
EditOutcome editEvent(Instrument& instrument, int n, const EventRecord& record);
// Every setting the snapshot holds, as a loaded file or the default settings give them; names
// included, the link's address and the instrument's report of itself not.
EditOutcome editAll(Instrument& instrument, const SettingsSnapshot& snapshot);

// The event the screens open on follows the train: the uniform event, or the first listed one
// (an empty list keeps the last). It is the screens' choice, not a setting: nothing is marked.
void followLibraryEvent(Instrument& instrument);

// What the setting holds now (`event`: the event's number for event settings).
SettingValue valueOf(const Instrument& instrument, Setting setting, int event = 0);

// What the train of an automatic mode derives from the events ("count": one repetition as long
// as the events; "fill": as many as the duration holds). Nothing for "none", and no quantity
// when "fill" cannot derive one (the events' span equals the first delay).
struct DerivedTrain {
    std::optional<double> Quantity, Dur, Period;
};
DerivedTrain derivedTrain(const Instrument& instrument);

// What switching to `mode` does to the amplitudes: restores the ones kept from when the
// instrument was last in that unit, or clamps to the new range. Lines such as "3 amplitudes
// above 100 mA will be set to 100 mA"; empty when nothing changes.
std::vector<QString> modeSwitchEffects(const Instrument& instrument, const QString& mode);

}  // namespace orvex
