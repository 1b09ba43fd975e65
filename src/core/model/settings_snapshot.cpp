#include "core/model/settings_snapshot.h"

#include <QJsonArray>
#include <cmath>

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

ConfigRecord readConfig(const QJsonObject& o) {
    ConfigRecord r;
    r.Revision = readString(o["Revision"]);
    r.Mode = readString(o["Mode"]);
    r.Output = readString(o["Output"]);
    r.Trigger = readString(o["Trigger"]);
    r.Auto = readString(o["Auto"]);
    r.Monitor = readString(o["Monitor"]);
    r.Sync1 = readString(o["Sync1"]);
    r.Sync2 = readString(o["Sync2"]);
    r.PeriodOrFreq = readString(o["PeriodOrFreq"]);
    r.DurOrCount = readString(o["DurOrCount"]);
    return r;
}

QJsonObject writeConfig(const ConfigRecord& r) {
    QJsonObject o;
    put(o, "Revision", r.Revision);
    put(o, "Mode", r.Mode);
    put(o, "Output", r.Output);
    put(o, "Trigger", r.Trigger);
    put(o, "Auto", r.Auto);
    put(o, "Monitor", r.Monitor);
    put(o, "Sync1", r.Sync1);
    put(o, "Sync2", r.Sync2);
    put(o, "PeriodOrFreq", r.PeriodOrFreq);
    put(o, "DurOrCount", r.DurOrCount);
    return o;
}

TrainRecord readTrain(const QJsonObject& o) {
    TrainRecord r;
    r.Type = readString(o["Type"]);
    r.Delay = readNumber(o["Delay"]);
    r.Dur = readNumber(o["Dur"]);
    r.Period = readNumber(o["Period"]);
    r.Quantity = readNumber(o["Quantity"]);
    r.OffsetOrHold = readString(o["OffsetOrHold"]);
    r.Level = readNumber(o["Level"]);
    return r;
}

QJsonObject writeTrain(const TrainRecord& r) {
    QJsonObject o;
    put(o, "Type", r.Type);
    put(o, "Delay", r.Delay);
    put(o, "Dur", r.Dur);
    put(o, "Period", r.Period);
    put(o, "Quantity", r.Quantity);
    put(o, "OffsetOrHold", r.OffsetOrHold);
    put(o, "Level", r.Level);
    return o;
}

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

EventRecord readEvent(const QJsonObject& o) {
    EventRecord r;
    r.Type = readString(o["Type"]);
    r.Amp1 = readNumber(o["Amp1"]);
    r.Amp2 = readNumber(o["Amp2"]);
    r.Delay = readNumber(o["Delay"]);
    r.Dur1 = readNumber(o["Dur1"]);
    r.Dur2 = readNumber(o["Dur2"]);
    r.Intr = readNumber(o["Intr"]);
    r.Frequency = readNumber(o["Frequency"]);
    r.Period = readNumber(o["Period"]);
    r.Quantity = readNumber(o["Quantity"]);
    return r;
}

QJsonObject writeEvent(const EventRecord& r) {
    QJsonObject o;
    put(o, "Type", r.Type);
    put(o, "Amp1", r.Amp1);
    put(o, "Amp2", r.Amp2);
    put(o, "Delay", r.Delay);
    put(o, "Dur1", r.Dur1);
    put(o, "Dur2", r.Dur2);
    put(o, "Intr", r.Intr);
    put(o, "Frequency", r.Frequency);
    put(o, "Period", r.Period);
    put(o, "Quantity", r.Quantity);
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
    if (Config) o.insert("Config", writeConfig(*Config));
    if (Train) o.insert("Train", writeTrain(*Train));
    if (EventList) o.insert("EventList", writeEventList(*EventList));
    if (Event) {
        QJsonArray events;
        for (const auto& event : *Event)
            events.append(event ? QJsonValue(writeEvent(*event)) : QJsonValue());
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
    if (o["Config"].isObject()) s.Config = readConfig(o["Config"].toObject());
    if (o["Train"].isObject()) s.Train = readTrain(o["Train"].toObject());
    if (o["EventList"].isObject()) s.EventList = readEventList(o["EventList"].toObject());
    if (o["Event"].isArray()) {
        const QJsonArray events = o["Event"].toArray();
        std::vector<std::optional<EventRecord>> list;
        for (qsizetype i = 0; i < events.size() && i < kEvents; ++i) {
            if (events[i].isObject())
                list.push_back(readEvent(events[i].toObject()));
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
