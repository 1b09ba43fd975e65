/*
 * Prints debug values as lines of text through a replaceable sink. The dprint overloads return
 * without output while the debug flag is off; a table goes to Dump, which turns each container
 * into a Table of key and value pairs and walks it recursively, and other values become one line.
 * The flag and the sink are function-level statics shared by the whole process.
 */
#include "core/format/dprint.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>
#include <utility>
#include <vector>

namespace orvex {

namespace {

void writeToStderr(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

// Built on first use, so a dprint that runs during static initialisation still finds a working
// sink.
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> current = writeToStderr;
    return current;
}

bool& debugOn() {
    static bool on = false;
    return on;
}

void emitLine(const QString& line) {
    sink()(line);
}

bool isTable(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return true;
        default:
            return false;
    }
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

// Invalid values are handled first. A type that has no conversion to QString shows its type name
// and the address of its data in hexadecimal.
QString textOf(const QVariant& value) {
    if (!value.isValid()) return QStringLiteral("nil");
    if (value.canConvert<QString>()) return value.toString();
    return QString::fromLatin1(value.typeName()) + QStringLiteral(": 0x") +
           QString::number(quintptr(value.constData()), 16);
}

// A table's entries with its identity: the address of its shared data, so that copies of one
// table show (and are recognised as) the same table. Empty tables have no shared data and are
// never taken for a repeat.
struct Table {
    // Used for comparing and printing, not for reading through.
    const void* identity = nullptr;
    std::vector<std::pair<QString, QVariant>> entries;
};

template <typename List>
Table listTable(const List& list) {
    // Copies of a list share one buffer until one of them is modified, so equal addresses mean the
    // same list.
    Table table{list.isEmpty() ? nullptr : list.constData(), {}};
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Keys count from 1: the item at index 0 is listed as [1].
        table.entries.emplace_back(QString::number(i + 1), QVariant(list.at(i)));
    }
    return table;
}

template <typename Map>
Table keyedTable(const Map& map) {
    // The address of the first value stands for the whole map, since copies share their nodes. The
    // map is const, so looking does not detach it and change the address.
    Table table{map.isEmpty() ? nullptr : &map.constBegin().value(), {}};
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        table.entries.emplace_back(it.key(), it.value());
    }
    return table;
}

// Call it just for values that pass isTable: the casts are unchecked, and the default branch takes
// whatever is left for a QStringList.
Table tableOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return keyedTable(*static_cast<const QVariantMap*>(value.constData()));
        case QMetaType::QVariantHash:
            return keyedTable(*static_cast<const QVariantHash*>(value.constData()));
        case QMetaType::QVariantList:
            return listTable(*static_cast<const QVariantList*>(value.constData()));
        default:
            return listTable(*static_cast<const QStringList*>(value.constData()));
    }
}

QString identityText(const Table& table, const QVariant& value) {
    // An empty table has no identity, so the address of the variant's own storage is shown
    // instead.
    const void* address = table.identity ? table.identity : value.constData();
    return QStringLiteral("table: 0x") + QString::number(quintptr(address), 16);
}

// Made anew for each dump, so a table listed by one dprint is listed in full again by the next.
class Dump {
public:
    void table(const QVariant& value) {
        const Table root = tableOf(value);
        emitLine(identityText(root, value) + QStringLiteral(" {"));
        entries(root, value, QStringLiteral("  "));
        emitLine(QStringLiteral("}"));
        emitLine(QString());
    }

private:
    void entries(const Table& table, const QVariant& value, const QString& indent) {
        // A table met before in this dump is shown as a single starred line instead of its
        // entries; the caller still prints the braces around it.
        if (table.identity && listed_.contains(table.identity)) {
            emitLine(indent + QLatin1Char('*') + identityText(table, value));
            return;
        }
        // Recorded before the loop, so that the tables nested below can already be checked against
        // it.
        if (table.identity) listed_.insert(table.identity);
        const QString container = identityText(table, value);
        for (const auto& [key, entry] : table.entries) {
            const QString head = indent + QLatin1Char('[') + key + QStringLiteral("] => ");
            if (isTable(entry)) {
                // The header names the container being listed, not the nested table.
                emitLine(head + container + QStringLiteral(" {"));
                // "[key] => " takes the key's length plus 6 characters. With an indent of 2 and
                // the key "abc", the container's name starts after 11 characters; the closing
                // brace lines up with it, and the nested entries sit 2 further in, at 13.
                entries(tableOf(entry), entry, indent + QString(key.size() + 8, QLatin1Char(' ')));
                emitLine(indent + QString(key.size() + 6, QLatin1Char(' ')) + QLatin1Char('}'));
            } else if (isText(entry)) {
                emitLine(head + QLatin1Char('"') + entry.toString() + QLatin1Char('"'));
            } else {
                emitLine(head + textOf(entry));
            }
        }
    }

    QSet<const void*> listed_;
};

}  // namespace

void dprint(const QVariant& value) {
    // Tested before a table's entries are copied, so a trace that is off skips that work.
    if (!debugOn()) return;
    if (isTable(value)) {
        Dump().table(value);
    } else {
        // Text on its own prints without quotes; inside a table the same text is quoted.
        emitLine(textOf(value));
    }
}

void dprint(const QString& text) {
    if (debugOn()) emitLine(text);
}

// QString and QVariant can both be built from a const char*, so without this overload a plain
// literal would be ambiguous.
void dprint(const char* text) {
    dprint(QString::fromUtf8(text));
}

void setDebugPrint(bool on) {
    debugOn() = on;
}

bool debugPrint() {
    return debugOn();
}

void setDprintSink(std::function<void(const QString& line)> replacement) {
    // The sink therefore never holds an empty function, which emitLine relies on: calling one
    // would throw std::bad_function_call.
    sink() = replacement ? std::move(replacement) : writeToStderr;
}

}  // namespace orvex
