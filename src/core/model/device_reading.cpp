/*
 * Keeps a second set of settings blocks, apart from the model's, to hold what the device itself
 * reports. One queueReads asks for everything, the other only for what PendingChanges marks;
 * snapshot then lays the blocks over the model's own settings. The reads are only queued, so a
 * snapshot taken before the answers are in shows whatever the blocks held until then.
 */
#include "core/model/device_reading.h"

#include "core/model/instrument.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

DeviceReading::DeviceReading(Instrument& instrument)
    : instrument_(instrument),
      config_(BlockOptions{&instrument, &instrument.menuStructure, 1}),
      train_(BlockOptions{&instrument, &instrument.menuStructure, 1}),
      eventList_(BlockOptions{&instrument, &instrument.menuStructure, 1}) {
    for (int n = 1; n <= 20; ++n) {
        // Index n - 1 holds event n; the marked reads below use the same shift.
        events_[size_t(n - 1)] = std::make_unique<orvex::Event>(BlockOptions{
            &instrument, &instrument.menuStructure, instrument.menuStructure.eventMenu(n)});
    }
}

void DeviceReading::queueReads() {
    config_.getMenuVals();
    train_.getMenuVals();
    eventList_.get();
    for (auto& event : events_) event->getMenuVals();
}

namespace {

// Bit i of `marks` stands for entry i of the block's field table: marks of 5 (binary 101) read
// entries 0 and 2. The marks must therefore be made in the table's order, and they have room for
// 32 entries.
template <class Block, class Record>
void readMarked(Block& block, std::uint32_t marks) {
    const auto& fields = Block::fields().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (marks & (std::uint32_t{1} << i)) FieldTable<Block, Record>::get(block, fields[i]);
    }
}

}  // namespace

void DeviceReading::queueReads(const PendingChanges& only) {
    readMarked<orvex::Config, ConfigRecord>(config_, only.config);
    readMarked<orvex::Train, TrainRecord>(train_, only.train);
    if (only.uniform) eventList_.getUniform();
    for (int slot = 0; slot < 20; ++slot) {
        if (only.mixed & (std::uint32_t{1} << slot)) eventList_.getSlot(slot);
    }
    for (int n = 1; n <= 20; ++n) {
        readMarked<orvex::Event, EventRecord>(*events_[size_t(n - 1)], only.events[size_t(n - 1)]);
    }
}

SettingsSnapshot DeviceReading::snapshot() const {
    // Whatever the blocks do not cover stays as the model has it.
    SettingsSnapshot snapshot = instrument_.getSettings();
    snapshot.Config = config_.toRecord();
    snapshot.Train = train_.toRecord();
    EventListRecord list;
    list.Uniform = eventList_.Uniform;
    list.Mixed =
        std::vector<std::optional<double>>(eventList_.Mixed.begin(), eventList_.Mixed.end());
    snapshot.EventList = list;
    std::vector<std::optional<EventRecord>> events;
    for (const auto& event : events_) events.push_back(event->toRecord());
    snapshot.Event = events;
    return snapshot;
}

}  // namespace orvex
