/*
 * Describes an event's settings in one shared table and routes its getters, setters, download and
 * upload through it. A written number is clamped, stored, followed by the field's rule and then
 * queued if the link is up. A number read back for a numeric field passes through the same clamp
 * and rule. The rules keep the derived values in step, namely the biphasic second phase and the
 * frequency.
 */
#include "core/model/event.h"

#include <algorithm>

#include "core/model/instrument.h"
#include "core/protocol/limits.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

// Menu id 10 gives Description 1. The rules turn the default Amp2 of 1000000 into -1000000; they
// only store, so building an event queues nothing.
Event::Event(BlockOptions blockOptions)
    : id(blockOptions.id),
      Description(blockOptions.id - 9),
      parent(blockOptions.parent),
      options(blockOptions) {
    // The defaults are biphasic: the second phase mirrors the first from the start, so no
    // positive Amp2 is ever sent for a biphasic event and copies compare equal.
    fields().applyRules(*this);
}

namespace {

double clampTime(const Event&, double value) {
    return limits::clampTime(value);
}

// The limits depend on the parent's mode, which is read anew at each call. An event without a
// parent is clamped as not being in current mode.
double clampAmplitude(const Event& event, double value) {
    return limits::clampAmplitude(value, event.parent && event.parent->Config.isCurrentMode());
}

// A biphasic event's second phase mirrors the first, whatever was given or answered for it.
// `0.0 - x` rather than `-x`: a mirrored zero must not become -0.
void mirrorDuration(Event& event) {
    // This is the rule of both durations, so storing either one leaves them equal: with Dur1 at
    // 1000, a Dur2 of 500 is replaced by 1000 in the model.
    if (event.isBiphasic()) event.Dur2 = event.Dur1;
}
void mirrorAmplitude(Event& event) {
    if (event.isBiphasic()) event.Amp2 = 0.0 - event.Amp1;
}

}  // namespace

// Frequency follows the period and travels in records only, so it is not compared.
const FieldTable<Event, EventRecord>& Event::fields() {
    using K = SettingKind;
    using R = EventRecord;
    using Field = SettingField<Event, EventRecord>;
    // Built once, on the first call, and kept for the whole run. Reply listeners hold references
    // to its fields, so the table must outlive every queued message.
    static const FieldTable<Event, EventRecord> table = [] {
        const MenuStructure& m = menuStructure();
        // Builds a numeric field. The clamp runs before the value is stored and the rule after it,
        // so a rule can rely on the clamped value.
        const auto number =
            [](const char* key, const char* label, SettingKind kind, double Event::*member,
               std::optional<double> EventRecord::*recordMember, int item,
               double (*clamp)(const Event&, double), void (*rule)(Event&) = nullptr) {
                return Field{.key = key,
                             .label = label,
                             .kind = kind,
                             .member = member,
                             .recordMember = recordMember,
                             .item = item,
                             .clamp = clamp,
                             .rule = rule};
            };
        // The order here is the order of reads and writes. Dur1 and Amp1 stand before Dur2 and
        // Amp2, so the first phase is already stored when the second is handled.
        return FieldTable<Event, EventRecord>({
            Field{.key = "Type",
                  .label = "Type",
                  .kind = K::Enumeration,
                  .member = &Event::Type,
                  .recordMember = &R::Type,
                  .item = m.event.eType,
                  .values = &m.eType},
            number("Delay", "Delay", K::Time, &Event::Delay, &R::Delay, m.event.delay, clampTime),
            number("Dur1", "Dur 1", K::Time, &Event::Dur1, &R::Dur1, m.event.dur1, clampTime,
                   mirrorDuration),
            number("Dur2", "Dur 2", K::Time, &Event::Dur2, &R::Dur2, m.event.dur2, clampTime,
                   mirrorDuration),
            number("Amp1", "Amp 1", K::Amplitude, &Event::Amp1, &R::Amp1, m.event.amp1,
                   clampAmplitude, mirrorAmplitude),
            number("Amp2", "Amp 2", K::Amplitude, &Event::Amp2, &R::Amp2, m.event.amp2,
                   clampAmplitude, mirrorAmplitude),
            number("Intr", "Intr", K::Time, &Event::Intr, &R::Intr, m.event.intr, clampTime),
            number(
                "Period", "Period", K::Time, &Event::Period, &R::Period, m.event.period,
                [](const Event&, double v) { return limits::clampPeriod(v); },
                [](Event& e) { e.Frequency = 1000000 / e.Period; }),
            number("Quantity", "Quantity", K::Count, &Event::Quantity, &R::Quantity,
                   m.event.quantity,
                   [](const Event&, double v) {
                       // Limits the range without rounding, so a fraction within it is kept.
                       return std::clamp(v, 1.0, limits::kMaxEventQuantity);
                   }),
            Field{.key = "Frequency",
                  .label = "Frequency",
                  .kind = K::Frequency,
                  .member = &Event::Frequency,
                  .recordMember = &R::Frequency,
                  .compared = false},
        });
    }();
    return table;
}

void Event::getType() {
    fields().get(*this, "Type");
}
// A name the enumeration lacks changes nothing and queues nothing.
void Event::setType(const QString& name) {
    fields().set(*this, "Type", name);
}
void Event::getDelay() {
    fields().get(*this, "Delay");
}
void Event::setQuantity(double value) {
    fields().set(*this, "Quantity", value);
}
// The rule renews Frequency as well: a period of 10000 gives 1000000 / 10000 = 100.
void Event::setPeriod(double value) {
    fields().set(*this, "Period", value);
}
void Event::setDur1(double value) {
    fields().set(*this, "Dur1", value);
}
void Event::setAmp1(double value) {
    fields().set(*this, "Amp1", value);
}
void Event::setDur2(double value) {
    fields().set(*this, "Dur2", value);
}
void Event::getAmp2() {
    fields().get(*this, "Amp2");
}
// For a biphasic event the model keeps the negated Amp1, whatever value is given here.
void Event::setAmp2(double value) {
    fields().set(*this, "Amp2", value);
}

// Frequency has no menu item, so it is not read; the answer for Period brings it up to date.
void Event::getMenuVals() {
    fields().getAll(*this);
}

// The type goes first in the table, so the biphasic rules apply with the new type.
void Event::setMenuVals(const std::optional<EventRecord>& record) {
    // Without a record every field falls back on the block's own value, so the whole event is
    // written again as it stands.
    fields().setAll(*this, record.value_or(EventRecord{}));
    // Comes after the writes are queued. The parent must be set here, although clamping can do
    // without one.
    parent->resumeStatusPoll();
}

}  // namespace orvex
