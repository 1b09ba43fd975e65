#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

#include "core/model/envelope.h"

namespace orvex {

// The plain record of one instrument's settings, as saved in files. A field that is missing
// from a file, or that does not read as the right kind, is absent.
struct ConfigRecord {
    std::optional<QString> Revision, Mode, Output, Trigger, Auto, Monitor, Sync1, Sync2,
        PeriodOrFreq, DurOrCount;
    bool operator==(const ConfigRecord&) const = default;
};

struct TrainRecord {
    std::optional<QString> Type, OffsetOrHold;
    std::optional<double> Delay, Dur, Period, Quantity, Level;
    bool operator==(const TrainRecord&) const = default;
};

struct EventListRecord {
    std::optional<double> Uniform;
    std::optional<std::vector<std::optional<double>>> Mixed;
    bool operator==(const EventListRecord&) const = default;
};

struct EventRecord {
    std::optional<QString> Type;
    std::optional<double> Amp1, Amp2, Delay, Dur1, Dur2, Intr, Frequency, Period, Quantity;
    bool operator==(const EventRecord&) const = default;
};

struct ConnectionRecord {
    std::optional<QString> address;
    std::optional<int> port;
    bool operator==(const ConnectionRecord&) const = default;
};

struct SettingsSnapshot {
    std::optional<QString> InstrumentName, Description, Revision;
    std::optional<QJsonValue> SerialNumber;  // a number or a text
    std::optional<double> LibID, UniformEventNumber;
    std::optional<ConfigRecord> Config;
    std::optional<TrainRecord> Train;
    std::optional<EventListRecord> EventList;
    std::optional<std::vector<std::optional<EventRecord>>> Event;  // entry n-1 is event n
    std::optional<ConnectionRecord> connection;
    // The lab's limits for this instrument; readers that do not know the block skip it.
    std::optional<EnvelopeRecord> Envelope;

    QJsonObject toJson() const;
    static SettingsSnapshot fromJson(const QJsonObject& record);
    bool operator==(const SettingsSnapshot&) const = default;
};

}  // namespace orvex
