/*
 * Lists the settings that differ between two snapshots, with both values as display text.
 * compareSnapshots goes through identity, Config, Train, the event list and the events, and
 * appends to one result vector, so the order of its calls is the order of the rows. compareRecords
 * handles the blocks compared through a field table; the event list gets its own comparison. A
 * record or value that one side lacks is carried as an absent value, and two absent values count
 * as equal.
 */
#include "core/model/settings_diff.h"

#include <QCoreApplication>
#include <tuple>

#include "core/format/value_format.h"
#include "core/model/config.h"
#include "core/model/event.h"
#include "core/model/event_list.h"
#include "core/model/instrument.h"
#include "core/model/train.h"
#include "core/protocol/wire_format.h"

namespace orvex {

namespace {

const QString kLacking = QStringLiteral("\u2014");
// Taken from the array types, so the loops below follow if either size changes.
constexpr size_t kSlots = std::tuple_size_v<decltype(EventList::Mixed)>;
constexpr size_t kEvents = std::tuple_size_v<decltype(Instrument::Event)>;

// One side of the comparison: its records and the amplitude unit its own mode gives.
struct Side {
    const SettingsSnapshot& snapshot;
    bool currentMode() const {
        // A snapshot without a Config or a Mode counts as voltage.
        return snapshot.Config && snapshot.Config->Mode && *snapshot.Config->Mode == "intCurrent";
    }
};

// Each side passes its own unit, so when the modes differ the same row can show volts on one side
// and amps on the other.
QString display(const SettingValue& value, SettingKind kind, bool currentMode) {
    if (const QString* text = std::get_if<QString>(&value)) return *text;
    const double* number = std::get_if<double>(&value);
    if (!number) return kLacking;
    switch (kind) {
        case SettingKind::Time:
            return calcDisplayTime(*number).trimmed();
        case SettingKind::Amplitude:
            return (currentMode ? calcDisplayAmps(*number) : calcDisplayVolts(*number)).trimmed();
        case SettingKind::Frequency:
            return formatWireNumber(*number) + " Hz";
        default:
            return formatWireNumber(*number);
    }
}

// Numbers are the same setting when they travel as the same text: what a round trip through
// the instrument leaves of a value is not a difference.
bool same(const SettingValue& a, const SettingValue& b) {
    const double* x = std::get_if<double>(&a);
    const double* y = std::get_if<double>(&b);
    if (x && y) return formatWireNumber(*x) == formatWireNumber(*y);
    // Reached when at least one side is no number: text compares exactly, and an absent value
    // equals only another absent one.
    return a == b;
}

// A null record reads as absent in every field, so each compared field that the other side holds
// becomes a row with a dash; two null records give no rows.
template <class Block, class Record>
void compareRecords(const QString& block, const FieldTable<Block, Record>& table,
                    const Record* screen, const Record* instrument, const Side& screenSide,
                    const Side& instrumentSide, std::vector<SettingDifference>& out) {
    using Table = FieldTable<Block, Record>;
    for (const auto& f : table.fields()) {
        if (!f.compared) continue;
        const SettingValue a = screen ? Table::valueOf(*screen, f) : SettingValue();
        const SettingValue b = instrument ? Table::valueOf(*instrument, f) : SettingValue();
        if (same(a, b)) continue;
        out.push_back({block, QString::fromLatin1(f.key),
                       display(a, f.kind, screenSide.currentMode()),
                       display(b, f.kind, instrumentSide.currentMode())});
    }
}

template <class Record>
const Record* recordOf(const std::optional<Record>& record) {
    return record ? &*record : nullptr;
}

const EventRecord* eventOf(const SettingsSnapshot& s, size_t i) {
    // The list, the position and the entry itself may each be missing; all three give null and so
    // an absent event.
    if (!s.Event || i >= s.Event->size() || !(*s.Event)[i]) return nullptr;
    return &*(*s.Event)[i];
}

SettingValue slotOf(const SettingsSnapshot& s, size_t i) {
    if (!s.EventList || !s.EventList->Mixed || i >= s.EventList->Mixed->size()) return {};
    const std::optional<double>& slot = (*s.EventList->Mixed)[i];
    return slot ? SettingValue(*slot) : SettingValue();
}

// Every empty slot plays nothing, whichever number marks it.
QString slotText(const SettingValue& value) {
    const double* number = std::get_if<double>(&value);
    // Absent and empty are kept apart: a slot the snapshot lacks shows the dash, a slot that holds
    // no event shows "empty".
    if (!number) return kLacking;
    return EventList::isEventSlot(*number)
               ? formatWireNumber(*number)
               : QCoreApplication::translate("orvex::SettingsDiff", "empty");
}

bool sameSlot(const SettingValue& a, const SettingValue& b) {
    const double* x = std::get_if<double>(&a);
    const double* y = std::get_if<double>(&b);
    // Two empty slots are equal whatever their numbers, such as 0 and -1. An absent slot against
    // an empty one is still a difference.
    if (x && y && !EventList::isEventSlot(*x) && !EventList::isEventSlot(*y)) return true;
    return same(a, b);
}

void compareEventLists(const SettingsSnapshot& screen, const SettingsSnapshot& instrument,
                       std::vector<SettingDifference>& out) {
    const QString block = QStringLiteral("EventList");
    const auto uniform = [](const SettingsSnapshot& s) {
        return s.EventList && s.EventList->Uniform ? SettingValue(*s.EventList->Uniform)
                                                   : SettingValue();
    };
    const SettingValue a = uniform(screen);
    const SettingValue b = uniform(instrument);
    if (!same(a, b)) {
        out.push_back({block, QStringLiteral("Uniform"), display(a, SettingKind::Count, false),
                       display(b, SettingKind::Count, false)});
    }
    for (size_t i = 0; i < kSlots; ++i) {
        const SettingValue x = slotOf(screen, i);
        const SettingValue y = slotOf(instrument, i);
        if (sameSlot(x, y)) continue;
        // Slots are named from 1, so index 0 is "Mixed 1".
        out.push_back({block, QStringLiteral("Mixed %1").arg(i + 1), slotText(x), slotText(y)});
    }
}

}  // namespace

std::vector<SettingDifference> compareSnapshots(const SettingsSnapshot& screen,
                                                const SettingsSnapshot& instrument) {
    std::vector<SettingDifference> out;
    const Side a{screen};
    const Side b{instrument};
    // The identity fields lie in the snapshot itself, so its address serves as the record and is
    // never null.
    compareRecords(QStringLiteral("Instrument"), Instrument::identityFields(), &screen, &instrument,
                   a, b, out);
    compareRecords(QStringLiteral("Config"), Config::fields(), recordOf(screen.Config),
                   recordOf(instrument.Config), a, b, out);
    compareRecords(QStringLiteral("Train"), Train::fields(), recordOf(screen.Train),
                   recordOf(instrument.Train), a, b, out);
    compareEventLists(screen, instrument, out);
    for (size_t i = 0; i < kEvents; ++i) {
        compareRecords(QStringLiteral("Event %1").arg(i + 1), Event::fields(), eventOf(screen, i),
                       eventOf(instrument, i), a, b, out);
    }
    return out;
}

}  // namespace orvex
