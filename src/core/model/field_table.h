#pragma once

#include <QJsonObject>
#include <QtGlobal>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/link/queued_message.h"
#include "core/model/setting_field.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

// Files from elsewhere may carry numbers as text; anything else that is not a finite number
// counts as missing.
std::optional<double> readJsonNumber(const QJsonValue& value);
std::optional<QString> readJsonText(const QJsonValue& value);
// A number or a text; anything else counts as missing.
std::optional<QJsonValue> readJsonNumberOrText(const QJsonValue& value);
// Writes -0 as 0, so a mirrored zero reads back as it was.
void putJson(QJsonObject& record, const char* key, const SettingValue& value);

// The name of an enumeration's number; a number it lacks keeps its code as "#7", which
// names no member, so it is shown as read and never sent back.
QString enumerationName(const Enumeration& values, double number);

namespace fieldValue {

inline SettingValue of(const std::optional<QString>& v) {
    return v ? SettingValue(*v) : SettingValue();
}
inline SettingValue of(const std::optional<double>& v) {
    return v ? SettingValue(*v) : SettingValue();
}
inline SettingValue of(const QString& v) {
    return v;
}
inline SettingValue of(double v) {
    return v;
}
inline SettingValue of(int v) {
    return double(v);
}
inline SettingValue of(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) return v.toString();
    return {};
}
inline SettingValue of(const std::optional<QJsonValue>& v) {
    return v ? of(*v) : SettingValue();
}

// Stores `value` where it fits the member's kind; a value of another kind changes nothing.
inline void put(std::optional<QString>& to, const SettingValue& value) {
    if (std::holds_alternative<std::monostate>(value)) to.reset();
    if (const QString* text = std::get_if<QString>(&value)) to = *text;
}
inline void put(std::optional<double>& to, const SettingValue& value) {
    if (std::holds_alternative<std::monostate>(value)) to.reset();
    if (const double* number = std::get_if<double>(&value)) to = *number;
}
inline void put(std::optional<QJsonValue>& to, const SettingValue& value) {
    if (std::holds_alternative<std::monostate>(value)) to.reset();
    if (const QString* text = std::get_if<QString>(&value)) to = QJsonValue(*text);
    if (const double* number = std::get_if<double>(&value)) to = QJsonValue(*number);
}
inline void put(QString& to, const SettingValue& value) {
    if (const QString* text = std::get_if<QString>(&value)) to = *text;
}
inline void put(double& to, const SettingValue& value) {
    if (const double* number = std::get_if<double>(&value)) to = *number;
}
inline void put(int& to, const SettingValue& value) {
    if (const double* number = std::get_if<double>(&value)) to = int(*number);
}
inline void put(QJsonValue& to, const SettingValue& value) {
    if (const QString* text = std::get_if<QString>(&value)) to = *text;
    if (const double* number = std::get_if<double>(&value)) to = *number;
}

}  // namespace fieldValue

// The settings of one block, each described once. Every get, set, reply listener, upload,
// download, record copy and file key of the block goes through this table, so a setting is
// clamped once and queued once, in the order of the table.
template <class Block, class Record>
class FieldTable {
public:
    using Field = SettingField<Block, Record>;

    explicit FieldTable(std::vector<Field> fields) : fields_(std::move(fields)) {}

    const std::vector<Field>& fields() const { return fields_; }

    const Field& field(const char* key) const {
        for (const Field& f : fields_) {
            if (std::strcmp(f.key, key) == 0) return f;
        }
        qFatal("no setting %s", key);
    }

    static SettingValue valueOf(const Block& block, const Field& f) {
        return std::visit([&](auto member) { return fieldValue::of(block.*member); }, f.member);
    }
    static SettingValue valueOf(const Record& record, const Field& f) {
        return std::visit([&](auto member) { return fieldValue::of(record.*member); },
                          f.recordMember);
    }
    static void store(Block& block, const Field& f, const SettingValue& value) {
        std::visit([&](auto member) { fieldValue::put(block.*member, value); }, f.member);
    }
    static void store(Record& record, const Field& f, const SettingValue& value) {
        std::visit([&](auto member) { fieldValue::put(record.*member, value); }, f.recordMember);
    }

    // Stores a number read from the instrument or given by a screen: clamped, then the rules.
    static double storeNumber(Block& block, const Field& f, double value) {
        const double kept = f.clamp ? f.clamp(block, value) : value;
        store(block, f, kept);
        if (f.rule) f.rule(block);
        return kept;
    }

    // Writes the instrument's answer into the block: an enumeration's name or the clamped
    // number; an answer without a number changes nothing.
    static Listener listener(Block& block, const Field& f) {
        return [&block, &f](const ReplyValue& reply) {
            const double* number = replyNumber(reply);
            if (!number) return;
            if (f.values)
                store(block, f, enumerationName(*f.values, *number));
            else
                storeNumber(block, f, *number);
        };
    }

    // The answer to a write: stored, unless the field was edited again meanwhile, when the
    // newer edit stands and is sent in its turn.
    static Listener writeListener(Block& block, const Field& f, double sent) {
        return [&block, &f, sent, stored = listener(block, f)](const ReplyValue& reply) {
            const SettingValue now = valueOf(block, f);
            const double* number = std::get_if<double>(&now);
            const QString* name = std::get_if<QString>(&now);
            const bool unchanged =
                (number && *number == sent) ||
                (name && f.values && f.values->numberOf(*name) == std::optional<int>(int(sent)));
            if (unchanged) stored(reply);
        };
    }

    static void get(Block& block, const Field& f) {
        if (f.customGet) return f.customGet(block);
        if (!f.item) return;
        block.parent->getInfo(menuOf(block, f), *f.item, listener(block, f));
    }

    // Stores a value as an edit or an upload gives it: an enumeration's member name, a text, or
    // a number clamped and followed by the field's rule. Returns the number that travels (an
    // enumeration's number, the clamped value; 0 for a text), or nothing when the value is not
    // one the field can hold, in which case nothing changes.
    static std::optional<double> storeValue(Block& block, const Field& f,
                                            const SettingValue& value) {
        if (f.values) {
            const QString* name = std::get_if<QString>(&value);
            const auto number = name ? f.values->numberOf(*name) : std::nullopt;
            if (!number) return std::nullopt;
            store(block, f, *name);
            if (f.rule) f.rule(block);
            return double(*number);
        }
        if (f.kind == SettingKind::Text) {
            if (!std::holds_alternative<QString>(value)) return std::nullopt;
            store(block, f, value);
            return 0.0;
        }
        const double* number = std::get_if<double>(&value);
        if (!number || !std::isfinite(*number)) return std::nullopt;
        return storeNumber(block, f, *number);
    }

    // Stores the value at once and queues its write. A name outside the enumeration would
    // leave the model showing what the instrument never received, so it changes nothing.
    static void set(Block& block, const Field& f, const SettingValue& value) {
        if (f.customSet) return f.customSet(block);
        if (!f.item) return;
        const std::optional<double> sent = storeValue(block, f, value);
        // Nothing is queued while the link is down: the value is only stored.
        if (!sent || !block.parent->connection.connected) return;
        block.parent->setInfo(menuOf(block, f), *f.item, *sent, writeListener(block, f, *sent));
    }

    // Queues the write of what the block holds now, stored as it is.
    static void send(Block& block, const Field& f) {
        if (f.customSet) return f.customSet(block);
        if (!f.item) return;
        const SettingValue value = valueOf(block, f);
        std::optional<double> sent;
        if (f.values) {
            const QString* name = std::get_if<QString>(&value);
            if (const auto number = name ? f.values->numberOf(*name) : std::nullopt)
                sent = double(*number);
        } else if (const double* number = std::get_if<double>(&value)) {
            sent = *number;
        }
        if (sent)
            block.parent->setInfo(menuOf(block, f), *f.item, *sent, writeListener(block, f, *sent));
    }

    void get(Block& block, const char* key) const { get(block, field(key)); }
    void set(Block& block, const char* key, const SettingValue& value) const {
        set(block, field(key), value);
    }

    // Download: every sent setting, in table order.
    void getAll(Block& block) const {
        for (const Field& f : fields_) get(block, f);
    }

    // Upload: every sent setting, in table order, with the record's value where present and
    // the block's own otherwise.
    void setAll(Block& block, const Record& given) const {
        copyUploaded(block, given);
        for (const Field& f : fields_) {
            if (f.copiedOnUpload) continue;
            SettingValue value = valueOf(given, f);
            if (std::holds_alternative<std::monostate>(value)) value = valueOf(block, f);
            set(block, f, value);
        }
    }

    // What an upload stores, without queueing anything: every sent setting with the record's
    // value where present and the block's own otherwise, clamped, in table order.
    void storeAll(Block& block, const Record& given) const {
        copyUploaded(block, given);
        for (const Field& f : fields_) {
            if (f.copiedOnUpload || f.customSet || !f.item) continue;
            SettingValue value = valueOf(given, f);
            if (std::holds_alternative<std::monostate>(value)) value = valueOf(block, f);
            storeValue(block, f, value);
        }
    }

    // The unsent fields that an upload takes from the record where present.
    void copyUploaded(Block& block, const Record& given) const {
        for (const Field& f : fields_) {
            if (!f.copiedOnUpload) continue;
            const SettingValue value = valueOf(given, f);
            if (!std::holds_alternative<std::monostate>(value)) store(block, f, value);
        }
    }

    Record toRecord(const Block& block) const {
        Record record;
        for (const Field& f : fields_) store(record, f, valueOf(block, f));
        return record;
    }

    // Restores what follows from the stored values, as every set and answer does.
    void applyRules(Block& block) const {
        for (const Field& f : fields_) {
            if (f.rule) f.rule(block);
        }
    }

    Record readJson(const QJsonObject& o) const {
        Record record;
        for (const Field& f : fields_) {
            const QJsonValue value = o[QLatin1String(f.key)];
            std::visit(
                [&](auto member) {
                    using Member = std::remove_reference_t<decltype(record.*member)>;
                    if constexpr (std::is_same_v<Member, std::optional<QString>>)
                        record.*member = readJsonText(value);
                    else if constexpr (std::is_same_v<Member, std::optional<double>>)
                        record.*member = readJsonNumber(value);
                    else
                        record.*member = readJsonNumberOrText(value);
                },
                f.recordMember);
        }
        return record;
    }

    QJsonObject writeJson(const Record& record) const {
        QJsonObject o;
        for (const Field& f : fields_) putJson(o, f.key, valueOf(record, f));
        return o;
    }

private:
    static int menuOf(const Block& block, const Field& f) {
        return f.menu ? *f.menu : block.options.id;
    }

    std::vector<Field> fields_;
};

}  // namespace orvex
