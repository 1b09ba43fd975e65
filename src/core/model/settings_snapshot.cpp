/*
 * Converts one instrument's settings between the in-memory snapshot and the JSON stored in files.
 * Identity, configuration, train and event fields go through their own field tables, while the
 * event list and connection are spelled out here. Both directions take the blocks one at a time,
 * so a block that is missing or of the wrong kind is left absent without stopping the rest.
 * Positions in the lists carry meaning, so gaps are kept as nulls and not closed up.
 */
#include "core/model/settings_snapshot.h"

#include <QJsonArray>
#include <cmath>
#include <utility>
#include <vector>

#include "core/model/config.h"
#include "core/model/event.h"
#include "core/model/field_table.h"
#include "core/model/instrument.h"
#include "core/model/train.h"

namespace orvex {

namespace {

// Limits for reading only: entries of a file's lists past these counts are ignored, while writing
// puts out whatever the record holds.
constexpr int kEvents = 20;
constexpr int kSlots = 20;

void put(QJsonObject& record, const char* key, const std::optional<double>& value) {
    putJson(record, key, value ? SettingValue(*value) : SettingValue());
}

void put(QJsonObject& record, const char* key, const std::optional<QString>& value) {
    putJson(record, key, value ? SettingValue(*value) : SettingValue());
}

EventListRecord readEventList(const QJsonObject& o) {
    EventListRecord r;
    r.Uniform = readJsonNumber(o["Uniform"]);
    if (o["Mixed"].isArray()) {
        const QJsonArray entries = o["Mixed"].toArray();
        std::vector<std::optional<double>> mixed;
        // An entry that is not a number still takes its slot, so [5, null, 7] reads as 5, absent,
        // 7. An empty array gives a present but empty list, which is not equal to a missing one.
        for (qsizetype i = 0; i < entries.size() && i < kSlots; ++i)
            mixed.push_back(readJsonNumber(entries[i]));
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
    QJsonObject o = Instrument::identityFields().writeJson(*this);
    // The orvex:: prefix is needed here: inside this method plain Config names the optional
    // member, not the class.
    if (Config) o.insert("Config", orvex::Config::fields().writeJson(*Config));
    if (Train) o.insert("Train", orvex::Train::fields().writeJson(*Train));
    if (EventList) o.insert("EventList", writeEventList(*EventList));
    if (Event) {
        QJsonArray events;
        // An absent event is written as null so that the events after it keep their numbers.
        for (const auto& event : *Event)
            events.append(event ? QJsonValue(orvex::Event::fields().writeJson(*event))
                                : QJsonValue());
        o.insert("Event", events);
    }
    if (connection) {
        QJsonObject link;
        put(link, "address", connection->address);
        if (connection->port) link.insert("port", *connection->port);
        o.insert("connection", link);
    }
    if (Envelope) o.insert("Envelope", envelopeToJson(*Envelope));
    return o;
}

SettingsSnapshot SettingsSnapshot::fromJson(const QJsonObject& o) {
    SettingsSnapshot s = Instrument::identityFields().readJson(o);
    if (o["Config"].isObject()) s.Config = orvex::Config::fields().readJson(o["Config"].toObject());
    if (o["Train"].isObject()) s.Train = orvex::Train::fields().readJson(o["Train"].toObject());
    if (o["EventList"].isObject()) s.EventList = readEventList(o["EventList"].toObject());
    if (o["Event"].isArray()) {
        const QJsonArray events = o["Event"].toArray();
        std::vector<std::optional<EventRecord>> list;
        for (qsizetype i = 0; i < events.size() && i < kEvents; ++i) {
            if (events[i].isObject())
                list.push_back(orvex::Event::fields().readJson(events[i].toObject()));
            else
                list.push_back(std::nullopt);
        }
        s.Event = list;
    }
    if (o["connection"].isObject()) {
        const QJsonObject link = o["connection"].toObject();
        ConnectionRecord r;
        r.address = readJsonText(link["address"]);
        // Only a whole number from 0 to 65535 is converted to int; 80.5 or 70000 leaves the port
        // absent but keeps the address.
        if (const auto port = readJsonNumber(link["port"]);
            port && *port >= 0 && *port <= 65535 && *port == std::floor(*port)) {
            r.port = int(*port);
        }
        s.connection = r;
    }
    if (o.contains("Envelope")) s.Envelope = envelopeFromJson(o["Envelope"]);
    return s;
}

}  // namespace orvex
