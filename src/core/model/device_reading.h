#pragma once

#include <array>
#include <memory>

#include "core/model/config.h"
#include "core/model/event.h"
#include "core/model/event_list.h"
#include "core/model/pending_changes.h"
#include "core/model/settings_snapshot.h"
#include "core/model/train.h"

namespace orvex {

class Instrument;

// The settings as the instrument holds them, read through the instrument's link into blocks of
// their own, so the model is never touched. The blocks clamp and derive as the model's do.
class DeviceReading {
public:
    explicit DeviceReading(Instrument& instrument);

    // Queues every settings read (216) through the instrument.
    void queueReads();
    // Queues the reads of the marked settings alone.
    void queueReads(const PendingChanges& only);
    // The instrument's identity from the model, its settings as read.
    SettingsSnapshot snapshot() const;

private:
    Instrument& instrument_;
    orvex::Config config_;
    orvex::Train train_;
    orvex::EventList eventList_;
    std::array<std::unique_ptr<orvex::Event>, 20> events_;
};

}  // namespace orvex
