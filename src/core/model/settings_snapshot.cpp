#include "core/model/settings_snapshot.h"

#include <QJsonArray>
#include <cmath>
#include <utility>
#include <vector>

#include "core/protocol/wire_format.h"

namespace orvex {

namespace {

constexpr int kEvents = 20;
constexpr int kSlots = 20;

// Files from elsewhere may carry numbers as text; anything else that is not a finite number
// counts as missing.
std::optional<double> readNumber(const QJsonValue& value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number)) return number;
        return std::nullopt;
    }
    if (value.isString()) return parseNumber(value.toString());
    return std::nullopt;
}

std::optional<QString> readString(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    return std::nullopt;
}

void put(QJsonObject& record, const char* key, const std::optional<QString>& value) {
    if (value) record.insert(QLatin1String(key), *value);
}

void put(QJsonObject& record, const char* key, const std::optional<double>& value) {
    if (value) record.insert(QLatin1String(key), *value == 0 ? 0.0 : *value);
}

// The keys of a record and the members they fill, read and written alike.
template <class Record>
struct Fields {
    std::vector<std::pair<const char*, std::optional<QString> Record::*>> texts;
    std::vector<std::pair<const char*, std::optional<double> Record::*>> numbers;
};

template <class Record>
Record readFields(const QJsonObject& o, const Fields<Record>& fields) {
    Record r;
    for (const auto& [key, member] : fields.texts) r.*member = readString(o[QLatin1String(key)]);
    for (const auto& [key, member] : fields.numbers) r.*member = readNumber(o[QLatin1String(key)]);
    return r;
}

template <class Record>
QJsonObject writeFields(const Record& r, const Fields<Record>& fields) {
    QJsonObject o;
    for (const auto& [key, member] : fields.texts) put(o, key, r.*member);
    for (const auto& [key, member] : fields.numbers) put(o, key, r.*member);
    return o;
}

const Fields<ConfigRecord> kConfigFields{{{"Revision", &ConfigRecord::Revision},
                                          {"Mode", &ConfigRecord::Mode},
                                          {"Output", &ConfigRecord::Output},
                                          {"Trigger", &ConfigRecord::Trigger},
                                          {"Auto", &ConfigRecord::Auto},
                                          {"Monitor", &ConfigRecord::Monitor},
                                          {"Sync1", &ConfigRecord::Sync1},
                                          {"Sync2", &ConfigRecord::Sync2},
                                          {"PeriodOrFreq", &ConfigRecord::PeriodOrFreq},
                                          {"DurOrCount", &ConfigRecord::DurOrCount}},
                                         {}};

const Fields<TrainRecord> kTrainFields{
    {{"Type", &TrainRecord::Type}, {"OffsetOrHold", &TrainRecord::OffsetOrHold}},
    {{"Delay", &TrainRecord::Delay},
     {"Dur", &TrainRecord::Dur},
     {"Period", &TrainRecord::Period},
     {"Quantity", &TrainRecord::Quantity},
     {"Level", &TrainRecord::Level}}};

const Fields<EventRecord> kEventFields{{{"Type", &EventRecord::Type}},
                                       {{"Amp1", &EventRecord::Amp1},
                                        {"Amp2", &EventRecord::Amp2},
                                        {"Delay", &EventRecord::Delay},
                                        {"Dur1", &EventRecord::Dur1},
                                        {"Dur2", &EventRecord::Dur2},
                                        {"Intr", &EventRecord::Intr},
                                        {"Frequency", &EventRecord::Frequency},
                                        {"Period", &EventRecord::Period},
                                        {"Quantity", &EventRecord::Quantity}}};

EventListRecord readEventList(const QJsonObject& o) {
    EventListRecord r;
    r.Uniform = readNumber(o["Uniform"]);
    if (o["Mixed"].isArray()) {
        const QJsonArray entries = o["Mixed"].toArray();
        std::vector<std::optional<double>> mixed;
        for (qsizetype i = 0; i < entries.size() && i < kSlots; ++i)
            mixed.push_back(readNumber(entries[i]));
        r.Mixed = mixed;
    }
    return r;
}

QJsonObject writeEventList(const EventListRecord& r) {
    QJsonObject o;
    put(o, "Uniform", r.Uniform);
    if (r.Mixed) {
        QJsonArray entries;
        for (const auto& slot : *r.Mixed) entries.append(slot ? QJsonValue(*slot) : QJsonValue());
        o.insert("Mixed", entries);
    }
    return o;
}

}  // namespace

QJsonObject SettingsSnapshot::toJson() const {
    QJsonObject o;
    put(o, "InstrumentName", InstrumentName);
    put(o, "Description", Description);
    put(o, "Revision", Revision);
    if (SerialNumber) o.insert("SerialNumber", *SerialNumber);
    put(o, "LibID", LibID);
    put(o, "UniformEventNumber", UniformEventNumber);
    if (Config) o.insert("Config", writeFields(*Config, kConfigFields));
    if (Train) o.insert("Train", writeFields(*Train, kTrainFields));
    if (EventList) o.insert("EventList", writeEventList(*EventList));
    if (Event) {
        QJsonArray events;
        for (const auto& event : *Event)
            events.append(event ? QJsonValue(writeFields(*event, kEventFields)) : QJsonValue());
        o.insert("Event", events);
    }
    if (connection) {
        QJsonObject link;
        put(link, "address", connection->address);
        if (connection->port) link.insert("port", *connection->port);
        o.insert("connection", link);
    }
    return o;
}

SettingsSnapshot SettingsSnapshot::fromJson(const QJsonObject& o) {
    SettingsSnapshot s;
    s.InstrumentName = readString(o["InstrumentName"]);
    s.Description = readString(o["Description"]);
    s.Revision = readString(o["Revision"]);
    if (o["SerialNumber"].isString() || o["SerialNumber"].isDouble())
        s.SerialNumber = o["SerialNumber"];
    s.LibID = readNumber(o["LibID"]);
    s.UniformEventNumber = readNumber(o["UniformEventNumber"]);
    if (o["Config"].isObject()) s.Config = readFields(o["Config"].toObject(), kConfigFields);
    if (o["Train"].isObject()) s.Train = readFields(o["Train"].toObject(), kTrainFields);
    if (o["EventList"].isObject()) s.EventList = readEventList(o["EventList"].toObject());
    if (o["Event"].isArray()) {
        const QJsonArray events = o["Event"].toArray();
        std::vector<std::optional<EventRecord>> list;
        for (qsizetype i = 0; i < events.size() && i < kEvents; ++i) {
            if (events[i].isObject())
                list.push_back(readFields(events[i].toObject(), kEventFields));
            else
                list.push_back(std::nullopt);
        }
        s.Event = list;
    }
    if (o["connection"].isObject()) {
        const QJsonObject link = o["connection"].toObject();
        ConnectionRecord r;
        r.address = readString(link["address"]);
        if (const auto port = readNumber(link["port"]);
            port && *port >= 0 && *port <= 65535 && *port == std::floor(*port)) {
            r.port = int(*port);
        }
        s.connection = r;
    }
    return s;
}

}  // namespace orvex
