#pragma once

#include <array>
#include <cstdint>

#include "core/model/settings_snapshot.h"

namespace orvex {

// What an instrument's edits changed and has still to be sent, field by field: a bit per field
// of each block's description (its position in the block's table), a bit per slot of the mixed
// list. Marks accumulate until the sender takes them.
struct PendingChanges {
    std::uint32_t identity = 0;
    std::uint32_t config = 0;
    std::uint32_t train = 0;
    bool uniform = false;
    std::uint32_t mixed = 0;  // bit i: slot i + 1
    std::array<std::uint32_t, 20> events{};

    // Marks every setting the two records hold differently; false when they hold the same.
    bool note(const SettingsSnapshot& before, const SettingsSnapshot& after);
    // Marks for these settings, added to these.
    void add(const PendingChanges& other);

    bool any() const;
    // Something the instrument holds changed (not only names, which stay in the application).
    bool reachesInstrument() const;
    // Something the output plays changed: not only names or whether periods are shown as
    // frequencies, and events only when `played` (by number) says the train plays them.
    bool affectsOutput(const std::array<bool, 20>& played) const;
    bool eventChanged(int n) const { return events[size_t(n - 1)] != 0; }
    // How many settings the instrument holds are marked (names, kept in the application, and
    // fields that never travel, such as an event's frequency, not counted).
    int sentCount() const;
    // These marks, only where `other` marks too.
    PendingChanges within(const PendingChanges& other) const;
    // `into` takes, for every marked setting, the value `from` holds.
    void copyMarked(SettingsSnapshot& into, const SettingsSnapshot& from) const;
};

}  // namespace orvex
