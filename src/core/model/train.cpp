/*
 * Describes the pulse train's settings as one table and routes reads and writes through it. Each
 * row ties a key to a member, its place in a saved record and its menu item, with a clamp or a
 * list of values where one applies. The setters only name a row and pass a value, so limits and
 * side effects belong in the table and not in the setters. The parent instrument supplies the
 * current mode for the level's limits and the status poll that is held during a full write.
 */
#include "core/model/train.h"

#include <algorithm>

#include "core/model/instrument.h"
#include "core/protocol/limits.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

// The parent must be set and must outlive the train, since the level's clamp and setMenuVals use
// it without a check.
Train::Train(BlockOptions blockOptions) : parent(blockOptions.parent), options(blockOptions) {}

const FieldTable<Train, TrainRecord>& Train::fields() {
    using K = SettingKind;
    using R = TrainRecord;
    using Field = SettingField<Train, TrainRecord>;
    // Built on the first call and shared by every train, so the clamps and rules take the train as
    // an argument instead of capturing one. The rows keep pointers to the menu structure's value
    // lists, which must therefore outlive the table. Period's rule derives Frequency: 50000 gives
    // 1000000 / 50000 = 20. Assigning the Period member directly does not update it.
    static const FieldTable<Train, TrainRecord> table = [] {
        const MenuStructure& m = menuStructure();
        const int menu = m.orvexMenu.train;
        const auto time = [](const Train&, double v) { return limits::clampTime(v); };
        return FieldTable<Train, TrainRecord>({
            Field{.key = "Type",
                  .label = "Type",
                  .kind = K::Enumeration,
                  .member = &Train::Type,
                  .recordMember = &R::Type,
                  .menu = menu,
                  .item = m.train.trainType,
                  .values = &m.tType},
            Field{.key = "Delay",
                  .label = "Delay",
                  .kind = K::Time,
                  .member = &Train::Delay,
                  .recordMember = &R::Delay,
                  .menu = menu,
                  .item = m.train.delay,
                  .clamp = time},
            Field{.key = "Dur",
                  .label = "Duration",
                  .kind = K::Time,
                  .member = &Train::Dur,
                  .recordMember = &R::Dur,
                  .menu = menu,
                  .item = m.train.duration,
                  .clamp = time},
            Field{.key = "Period",
                  .label = "Period",
                  .kind = K::Time,
                  .member = &Train::Period,
                  .recordMember = &R::Period,
                  .menu = menu,
                  .item = m.train.period,
                  .clamp = [](const Train&, double v) { return limits::clampPeriod(v); },
                  .rule = [](Train& t) { t.Frequency = 1000000 / t.Period; }},
            Field{.key = "Quantity",
                  .label = "Quantity",
                  .kind = K::Count,
                  .member = &Train::Quantity,
                  .recordMember = &R::Quantity,
                  .menu = menu,
                  .item = m.train.quantity,
                  .clamp = [](const Train&, double v) { return std::max(v, 1.0); }},
            Field{.key = "Level",
                  .label = "H/O Level",
                  .kind = K::Amplitude,
                  .member = &Train::Level,
                  .recordMember = &R::Level,
                  .menu = menu,
                  .item = m.train.level,
                  .clamp =
                      [](const Train& t, double v) {
                          // The limit depends on the mode at the moment of clamping, so the
                          // configuration's mode has to be right before a level is set.
                          return limits::clampAmplitude(v, t.parent->Config.isCurrentMode());
                      }},
            Field{.key = "OffsetOrHold",
                  .label = "Hold/Off",
                  .kind = K::Enumeration,
                  .member = &Train::OffsetOrHold,
                  .recordMember = &R::OffsetOrHold,
                  .menu = menu,
                  .item = m.train.offsetOrHold,
                  .values = &m.offsetOrHold},
        });
    }();
    return table;
}

void Train::getOffsetOrHold() {
    fields().get(*this, "OffsetOrHold");
}
void Train::setOffsetOrHold(const QString& name) {
    fields().set(*this, "OffsetOrHold", name);
}
void Train::setDelay(double value) {
    fields().set(*this, "Delay", value);
}
void Train::setPeriod(double value) {
    fields().set(*this, "Period", value);
}
void Train::setQuantity(double value) {
    fields().set(*this, "Quantity", value);
}
void Train::setLevel(double value) {
    fields().set(*this, "Level", value);
}

void Train::getMenuVals() {
    fields().getAll(*this);
}

// Without a record, an empty one is passed on, with every field absent; setAll decides what that
// means for each row. The status poll is paused around the whole write, so a return added between
// the two calls would leave it paused.
void Train::setMenuVals(const std::optional<TrainRecord>& record) {
    parent->pauseStatusPoll();
    fields().setAll(*this, record.value_or(TrainRecord{}));
    parent->resumeStatusPoll();
}

}  // namespace orvex
