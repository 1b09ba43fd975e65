/*
 * Reduces the settings of an instrument or of one event to a 64-bit number, so that two states can
 * be compared without keeping a copy. The values are mixed one after another into a running hash,
 * so their order counts as well as their content. Different settings can in rare cases give the
 * same number.
 */
#include "core/model/settings_revision.h"

#include <QHash>
#include <bit>
#include <optional>

#include "core/model/instrument.h"

namespace orvex {

namespace {

// FNV-1a over 64-bit words: a few hundred values per instrument, hashed without allocating.
class Fingerprint {
public:
    void add(quint64 word) {
        hash_ ^= word;
        hash_ *= 0x100000001b3ULL;
    }
    // 0.0 and -0.0 compare equal but differ in their bits, so both are hashed as 0.0.
    void add(double value) { add(std::bit_cast<quint64>(value == 0 ? 0.0 : value)); }
    void add(int value) { add(quint64(qint64(value))); }
    void add(bool value) { add(quint64(value ? 1 : 2)); }
    void add(const QString& text) {
        add(quint64(text.size()));
        add(quint64(qHash(text)));
    }
    template <class T>
    void add(const std::optional<T>& value) {
        // Hashing the presence first keeps an absent value apart from one that holds a zero or an
        // empty text.
        add(value.has_value());
        if (value) add(*value);
    }
    void add(const QJsonValue& value) {
        add(int(value.type()));
        if (value.isDouble()) add(value.toDouble());
        if (value.isString()) add(value.toString());
    }
    template <class Block, class Record>
    void addFields(const Block& block, const FieldTable<Block, Record>& table) {
        for (const auto& f : table.fields())
            std::visit([&](auto member) { add(block.*member); }, f.member);
    }

    quint64 value() const { return hash_; }

private:
    quint64 hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

quint64 settingsFingerprint(const Event& event) {
    Fingerprint print;
    print.addFields(event, Event::fields());
    return print.value();
}

quint64 settingsFingerprint(const Instrument& instrument) {
    // The identity fields are left out, so a change of name alone does not change the number.
    Fingerprint print;
    print.addFields(instrument.Config, Config::fields());
    print.addFields(instrument.Train, Train::fields());
    print.add(instrument.EventList.Uniform);
    for (double slot : instrument.EventList.Mixed) print.add(slot);
    for (const auto& event : instrument.Event) print.addFields(*event, Event::fields());
    return print.value();
}

}  // namespace orvex
