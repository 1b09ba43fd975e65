#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>
#include <variant>

namespace orvex {

class Enumeration;

// What a setting's number means to a person; decides its display text.
enum class SettingKind { Time, Count, Amplitude, Frequency, Enumeration, Text };

// A setting's value as a block or a record holds it; monostate is an absent value.
using SettingValue = std::variant<std::monostate, QString, double>;

// One setting of a block, described once: where the block keeps it, where its record keeps
// it and under which key, how it travels and how it is kept inside the instrument's limits.
template <class Block, class Record>
struct SettingField {
    using BlockMember = std::variant<std::optional<QString> Block::*, QString Block::*,
                                     double Block::*, int Block::*, QJsonValue Block::*>;
    using RecordMember =
        std::variant<std::optional<QString> Record::*, std::optional<double> Record::*,
                     std::optional<QJsonValue> Record::*>;

    const char* key = "";    // the record key and the setting's name
    const char* label = "";  // what the screens call it, where they show it
    SettingKind kind = SettingKind::Text;
    BlockMember member{};
    RecordMember recordMember{};
    std::optional<int> menu = std::nullopt;  // absent: the block's own menu (an event's id)
    std::optional<int> item = std::nullopt;  // absent: kept in records only, never sent
    const Enumeration* values = nullptr;     // enumerations travel as the numbers of their names
    double (*clamp)(const Block&, double) = nullptr;
    void (*rule)(Block&) = nullptr;       // what follows from a stored value (mirrors, Frequency)
    void (*customGet)(Block&) = nullptr;  // a read or write that keeps its own shape
    void (*customSet)(Block&) = nullptr;
    bool compared = true;         // part of the comparison of two snapshots
    bool copiedOnUpload = false;  // an unsent field that an upload still takes
};

}  // namespace orvex
