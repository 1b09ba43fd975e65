/*
 * Reduces the difference between two settings snapshots to bit masks and answers questions about
 * them. note compares the snapshots field by field and merges the result into the marks already
 * held; nothing here clears a mark. The query methods then tell whether the marks concern names
 * only, the instrument or the played output, and how many settings would be sent. copyMarked uses
 * the same bits in the other direction, moving just the marked values from one snapshot to
 * another. A bit is a field's position in its table, so masks are meaningful only with the table
 * they were built from.
 */
#include "core/model/pending_changes.h"

#include <cstring>

#include "core/model/instrument.h"

namespace orvex {

namespace {

// Bit i is set when field i differs: differences in fields 0 and 3 give binary 1001, or 9. The
// 32-bit mask limits a table to 32 fields, as a larger shift is undefined.
template <class Block, class Record>
std::uint32_t differing(const FieldTable<Block, Record>& table, const Record& a, const Record& b) {
    std::uint32_t marks = 0;
    const auto& fields = table.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (FieldTable<Block, Record>::valueOf(a, fields[i]) !=
            FieldTable<Block, Record>::valueOf(b, fields[i]))
            marks |= std::uint32_t{1} << i;
    }
    return marks;
}

// Of the identity, only what the user names: the rest is the instrument's report of itself or
// the screens' own choice of event.
std::uint32_t namesOnly() {
    std::uint32_t marks = 0;
    const auto& fields = Instrument::identityFields().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (std::strcmp(fields[i].key, "InstrumentName") == 0 ||
            std::strcmp(fields[i].key, "Description") == 0)
            marks |= std::uint32_t{1} << i;
    }
    return marks;
}

// An unknown key gives 0, which marks nothing when combined and matches nothing when tested, so a
// renamed key goes unnoticed here.
std::uint32_t eventBit(const char* key) {
    const auto& fields = Event::fields().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (std::strcmp(fields[i].key, key) == 0) return std::uint32_t{1} << i;
    }
    return 0;
}

std::uint32_t shapeBits() {
    std::uint32_t bits = 0;
    for (const char* key : {"Dur1", "Amp1", "Intr", "Dur2", "Amp2"}) bits |= eventBit(key);
    return bits;
}

// Here an unknown key matters differently: affectsOutput inverts the result, so 0 would exclude no
// field at all.
std::uint32_t bitOf(const char* key) {
    const auto& fields = Config::fields().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (std::strcmp(fields[i].key, key) == 0) return std::uint32_t{1} << i;
    }
    return 0;
}

}  // namespace

bool PendingChanges::note(const SettingsSnapshot& before, const SettingsSnapshot& after) {
    PendingChanges found;
    found.identity = differing(Instrument::identityFields(), before, after) & namesOnly();
    // A missing block is compared as a default record, so absent against default-valued marks
    // nothing. The train, list and event blocks follow the same rule.
    found.config = differing(Config::fields(), before.Config.value_or(ConfigRecord{}),
                             after.Config.value_or(ConfigRecord{}));
    found.train = differing(Train::fields(), before.Train.value_or(TrainRecord{}),
                            after.Train.value_or(TrainRecord{}));
    const EventListRecord listBefore = before.EventList.value_or(EventListRecord{});
    const EventListRecord listAfter = after.EventList.value_or(EventListRecord{});
    found.uniform = listBefore.Uniform != listAfter.Uniform;
    const auto slotsOf = [](const EventListRecord& list) {
        return list.Mixed.value_or(std::vector<std::optional<double>>{});
    };
    const auto slotsBefore = slotsOf(listBefore);
    const auto slotsAfter = slotsOf(listAfter);
    // An entry beyond a shorter list counts as absent.
    const auto slotAt = [](const std::vector<std::optional<double>>& list, size_t i) {
        return i < list.size() && list[i] ? SettingValue(*list[i]) : SettingValue();
    };
    // Exactly 20 slots are compared; longer lists are ignored beyond that.
    for (size_t i = 0; i < 20; ++i) {
        if (slotAt(slotsBefore, i) != slotAt(slotsAfter, i)) found.mixed |= std::uint32_t{1} << i;
    }
    const auto events = [](const SettingsSnapshot& s) {
        return s.Event.value_or(std::vector<std::optional<EventRecord>>{});
    };
    const auto eventsBefore = events(before);
    const auto eventsAfter = events(after);
    for (size_t i = 0; i < 20; ++i) {
        const auto a = i < eventsBefore.size() ? eventsBefore[i] : std::nullopt;
        const auto b = i < eventsAfter.size() ? eventsAfter[i] : std::nullopt;
        found.events[i] =
            differing(Event::fields(), a.value_or(EventRecord{}), b.value_or(EventRecord{}));
        // A new pulse shape goes with every phase it plays: what the model shows of a phase a
        // biphasic pulse mirrored is not always what the instrument holds.
        if (found.events[i] & eventBit("Type")) found.events[i] |= shapeBits();
    }
    // found starts empty, so the result speaks of this comparison alone, not of marks from earlier
    // calls. Changing a value and then changing it back returns true twice and leaves the mark
    // set.
    if (!found.any()) return false;
    add(found);
    return true;
}

// Marks are joined by OR, so adding the same change twice has no further effect.
void PendingChanges::add(const PendingChanges& other) {
    identity |= other.identity;
    config |= other.config;
    train |= other.train;
    uniform = uniform || other.uniform;
    mixed |= other.mixed;
    for (size_t i = 0; i < events.size(); ++i) events[i] |= other.events[i];
}

bool PendingChanges::any() const {
    return identity != 0 || reachesInstrument();
}

bool PendingChanges::reachesInstrument() const {
    if (config != 0 || train != 0 || uniform || mixed != 0) return true;
    for (std::uint32_t event : events) {
        if (event != 0) return true;
    }
    return false;
}

bool PendingChanges::affectsOutput(const std::array<bool, 20>& played) const {
    // Clearing the PeriodOrFreq bit first means that a change to that field alone does not count,
    // while it does not hide another config change made with it.
    if ((config & ~bitOf("PeriodOrFreq")) != 0 || train != 0 || uniform || mixed != 0) return true;
    for (size_t i = 0; i < events.size(); ++i) {
        // Both arrays are indexed from 0, so played[0] belongs to event 1.
        if (events[i] != 0 && played[i]) return true;
    }
    return false;
}

namespace {

template <class Block, class Record>
int travelling(const FieldTable<Block, Record>& table, std::uint32_t marks) {
    int count = 0;
    const auto& fields = table.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // Only fields with an item or a customSet count as sent; marks on other fields are
        // skipped.
        const bool sent = fields[i].item || fields[i].customSet;
        if (sent && (marks & (std::uint32_t{1} << i))) ++count;
    }
    return count;
}

// Fields without a mark keep the value they have in into.
template <class Block, class Record>
void copyFields(const FieldTable<Block, Record>& table, std::uint32_t marks, Record& into,
                const Record& from) {
    const auto& fields = table.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (marks & (std::uint32_t{1} << i))
            FieldTable<Block, Record>::store(into, fields[i],
                                             FieldTable<Block, Record>::valueOf(from, fields[i]));
    }
}

}  // namespace

// Two sendable config fields, uniform and a mixed mask of binary 101 give 2 + 1 + 2 = 5.
int PendingChanges::sentCount() const {
    int count = travelling(Config::fields(), config) + travelling(Train::fields(), train);
    count += uniform ? 1 : 0;
    for (int slot = 0; slot < 20; ++slot) count += (mixed >> slot) & 1u;
    for (std::uint32_t event : events) count += travelling(Event::fields(), event);
    return count;
}

// A mark survives only if both sides have it: config masks 0110 and 0011 leave 0010.
PendingChanges PendingChanges::within(const PendingChanges& other) const {
    PendingChanges both;
    both.identity = identity & other.identity;
    both.config = config & other.config;
    both.train = train & other.train;
    both.uniform = uniform && other.uniform;
    both.mixed = mixed & other.mixed;
    for (size_t i = 0; i < events.size(); ++i) both.events[i] = events[i] & other.events[i];
    return both;
}

void PendingChanges::copyMarked(SettingsSnapshot& into, const SettingsSnapshot& from) const {
    // The local config, train and events hide the members of the same name, hence this-> wherever
    // the masks are meant.
    ConfigRecord config = into.Config.value_or(ConfigRecord{});
    copyFields(Config::fields(), this->config, config, from.Config.value_or(ConfigRecord{}));
    // The block is written back even when nothing in it was marked, so a block absent from into is
    // present afterwards.
    into.Config = config;
    TrainRecord train = into.Train.value_or(TrainRecord{});
    copyFields(Train::fields(), this->train, train, from.Train.value_or(TrainRecord{}));
    into.Train = train;
    EventListRecord list = into.EventList.value_or(EventListRecord{});
    const EventListRecord fromList = from.EventList.value_or(EventListRecord{});
    if (uniform) list.Uniform = fromList.Uniform;
    std::vector<std::optional<double>> entries =
        list.Mixed.value_or(std::vector<std::optional<double>>(20));
    const auto fromEntries = fromList.Mixed.value_or(std::vector<std::optional<double>>(20));
    // Brings the list to exactly 20 entries, padding a short one with empty slots and cutting a
    // long one, so indexing below is in range.
    entries.resize(20);
    for (size_t i = 0; i < 20; ++i) {
        if ((mixed >> i) & 1u) {
            // A marked slot that from lacks is emptied in into, so a removed entry carries over as
            // well.
            entries[i] = i < fromEntries.size() ? fromEntries[i] : std::optional<double>();
        }
    }
    list.Mixed = entries;
    into.EventList = list;
    std::vector<std::optional<EventRecord>> events =
        into.Event.value_or(std::vector<std::optional<EventRecord>>(20));
    const auto fromEvents = from.Event.value_or(std::vector<std::optional<EventRecord>>(20));
    events.resize(20);
    for (size_t i = 0; i < 20; ++i) {
        // An unmarked event is left exactly as it was, including absent; a marked one is created
        // from a default record if needed.
        if (this->events[i] == 0) continue;
        EventRecord record = events[i].value_or(EventRecord{});
        // An event missing from the source is read as a default record, matching how note compared
        // it.
        const EventRecord source =
            i < fromEvents.size() && fromEvents[i] ? *fromEvents[i] : EventRecord{};
        copyFields(Event::fields(), this->events[i], record, source);
        events[i] = record;
    }
    into.Event = events;
}

}  // namespace orvex
