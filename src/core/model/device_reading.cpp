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

SettingsSnapshot DeviceReading::snapshot() const {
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
