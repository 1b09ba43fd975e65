#pragma once

#include <algorithm>
#include <array>

#include "core/link/queued_message.h"
#include "core/model/block_options.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

// Which events a train plays: one for a uniform train, up to twenty slots for a mixed one.
class EventList {
public:
    static constexpr double kEmptySlot = -1;

    explicit EventList(BlockOptions options);

    double Uniform = 1;
    std::array<double, 20> Mixed;  // slot i+1; 0 or below is empty

    Instrument* parent;
    BlockOptions options;

    void getUniform();
    void setUniform(const std::optional<EventListRecord>& record = std::nullopt);
    void getMixed();
    // The read of slot `slot` (0-based) alone.
    void getSlot(int slot);
    void setMixed(const std::optional<EventListRecord>& record = std::nullopt);
    void get();
    void set(const std::optional<EventListRecord>& record = std::nullopt);
    // The write of what the list holds now: the uniform event, or slot `slot` (0-based).
    void sendUniform();
    void sendSlot(int slot);

    static bool isEventSlot(double value) { return value > 0; }
    // The uniform train plays one of the twenty events.
    static double clampUniform(double number) { return std::clamp(number, 1.0, 20.0); }

private:
    Listener uniformListener();
    Listener slotListener(int slot, bool emptyWithoutValue);
};

}  // namespace orvex
