/*
 * Applies setting edits to an Instrument and reads settings back. The edit functions pass their
 * change to editWith, which takes a snapshot, runs the change, lets the shown event follow the
 * train, writes the values an automatic mode derives, and last has noteEdit compare the result
 * with the snapshot. The derived values come before that comparison so that they are marked along
 * with the edit that caused them. A change of unit also clamps the amplitudes and keeps the old
 * numbers for the way back; modeSwitchEffects counts these effects without applying them.
 */
#include "core/model/setting_edit.h"

#include <QCoreApplication>
#include <cmath>
#include <tuple>

#include "core/format/value_format.h"
#include "core/model/envelope_edit.h"
#include "core/model/instrument.h"
#include "core/protocol/limits.h"

namespace orvex {

namespace {

QString textOf(const std::optional<QString>& name) {
    return name.value_or(QString());
}

// Stores a value in one field as its description says; false when the field cannot hold it.
template <class Block, class Record>
bool store(const FieldTable<Block, Record>& table, Block& block, const char* key,
           const SettingValue& value) {
    return table.storeValue(block, table.field(key), value).has_value();
}

// "Auto" took a new value: the train follows, as the banner's adjustment does.
void adjustTrainForAuto(Instrument& instrument) {
    // Runs after the new mode is stored but before applyDerivedTrain, so "fill" saves the train as
    // it was before the derived Quantity and Period overwrite it. "none" puts the saved values
    // back.
    Train& train = instrument.Train;
    const QString mode = textOf(instrument.Config.Auto);
    if (mode == "none") {
        train.Quantity = train.Stored.Quantity;
        train.Period = train.Stored.Period;
        train.Dur = train.Stored.Dur;
        train.Frequency = 1000000 / train.Period;
    } else if (mode == "fill") {
        train.Stored.Quantity = train.Quantity;
        train.Stored.Period = train.Period;
        train.Stored.Dur = train.Dur;
    }
}

// Writes only the values the mode derives; with "none" all three are absent and the train stays as
// it is. Frequency is computed from Period after its clamp: a clamped Period of 20000 gives 50.
void applyDerivedTrain(Instrument& instrument) {
    const DerivedTrain derived = derivedTrain(instrument);
    Train& train = instrument.Train;
    if (derived.Quantity) train.Quantity = *derived.Quantity;
    if (derived.Dur) train.Dur = limits::clampTime(*derived.Dur);
    if (derived.Period) {
        train.Period = limits::clampPeriod(*derived.Period);
        train.Frequency = 1000000 / train.Period;
    }
}

// Every amplitude that a mode switch may reach, as pointers into the instrument: the train's
// level and each event's phases (a biphasic second phase follows the first).
std::vector<double*> amplitudes(Instrument& instrument) {
    // ClampedAmplitude::index is a position in this list, so restoring depends on its order. Level
    // is 0, and while no event is biphasic event n has Amp1 at 2n - 1 and Amp2 at 2n, for example
    // 5 and 6 for event 3.
    std::vector<double*> all{&instrument.Train.Level};
    for (int n = 1; n <= 20; ++n) {
        orvex::Event& e = instrument.event(n);
        all.push_back(&e.Amp1);
        if (!e.isBiphasic()) all.push_back(&e.Amp2);
    }
    return all;
}

// Switching between the voltage and the current unit. The numbers stay, so the current range
// clamps them; the values the clamp changed are kept, and switching back puts back every one
// still as the clamp left it.
void switchAmplitudeUnit(Instrument& instrument, bool toCurrent) {
    // With a limit of 100 in the current unit, 150 becomes 100 on the way to current and {index,
    // 150, 100} goes into keptInVoltage. On the way back 100 becomes 150 again, but a value edited
    // to 80 meanwhile no longer equals the clamped 100 and stays 80.
    std::vector<Instrument::ClampedAmplitude> kept;
    const std::vector<double*> all = amplitudes(instrument);
    std::vector<Instrument::ClampedAmplitude>& back =
        toCurrent ? instrument.keptInCurrent : instrument.keptInVoltage;
    for (const Instrument::ClampedAmplitude& k : back) {
        if (k.index < all.size() && *all[k.index] == k.clamped) *all[k.index] = k.before;
    }
    back.clear();
    // Runs after the restore, so values put back are held to the new range too, and each number
    // changed here is kept for the next switch the other way.
    for (size_t i = 0; i < all.size(); ++i) {
        const double clamped = limits::clampAmplitude(*all[i], toCurrent);
        if (clamped != *all[i]) kept.push_back({i, *all[i], clamped});
        *all[i] = clamped;
    }
    (toCurrent ? instrument.keptInVoltage : instrument.keptInCurrent) = std::move(kept);
    // The list above leaves out the second phases of biphasic events, so the rules run again to
    // let them follow first phases that were just changed.
    for (int n = 1; n <= 20; ++n) Event::fields().applyRules(instrument.event(n));
}

// Returns false when the value is refused, which editWith turns into Refused. `n` is read for
// event settings only; the default of 0 in edit therefore refuses an event setting given without
// its number.
bool apply(Instrument& instrument, Setting setting, const SettingValue& value, int n) {
    const SettingInfo& info = settingInfo(setting);
    switch (info.block) {
        case SettingBlock::Identity:
            return store(Instrument::identityFields(), instrument, info.key, value);
        case SettingBlock::Config: {
            // The unit is read before the store overwrites it. Only a real change of unit touches
            // the amplitudes; storing the same mode again leaves them alone.
            const bool wasCurrent = instrument.Config.isCurrentMode();
            if (!store(Config::fields(), instrument.Config, info.key, value)) return false;
            const bool isCurrent = instrument.Config.isCurrentMode();
            if (setting == Setting::Mode && isCurrent != wasCurrent)
                switchAmplitudeUnit(instrument, isCurrent);
            if (setting == Setting::Auto) adjustTrainForAuto(instrument);
            return true;
        }
        case SettingBlock::Train:
            return store(Train::fields(), instrument.Train, info.key, value);
        case SettingBlock::EventList: {
            const double* number = std::get_if<double>(&value);
            if (!number || !std::isfinite(*number)) return false;
            instrument.EventList.Uniform = EventList::clampUniform(*number);
            return true;
        }
        case SettingBlock::Event: {
            if (n < 1 || n > 20) return false;
            orvex::Event& e = instrument.event(n);
            if (!store(Event::fields(), e, info.key, value)) return false;
            // A pulse made biphasic mirrors its first phase at once.
            if (setting == Setting::EventType) Event::fields().applyRules(e);
            return true;
        }
    }
    return false;
}

// Runs `change` as one edit: what follows from it is applied, and what differs afterwards is
// marked for the sender.
template <class Change>
EditOutcome editWith(Instrument& instrument, Change change) {
    const SettingsSnapshot before = instrument.getSettings();
    // The event the train starts with; an edit of anything else (an event's amplitude on the
    // event screen) leaves the event shown where it is.
    const auto library = [&instrument] {
        // These are the values followLibraryEvent reads, so it runs only when its answer may
        // differ.
        return std::tuple(textOf(instrument.Train.Type), instrument.EventList.Uniform,
                          instrument.EventList.Mixed[0]);
    };
    const auto libraryBefore = library();
    // Nothing is rolled back on refusal, so a change must make its checks before it writes.
    if (!change()) return EditOutcome::Refused;
    if (library() != libraryBefore) followLibraryEvent(instrument);
    // Runs after every accepted edit, not only edits of the train, because changing an event's
    // timing can change the span that "count" and "fill" work from.
    applyDerivedTrain(instrument);
    return instrument.noteEdit(before) ? EditOutcome::Changed : EditOutcome::Unchanged;
}

}  // namespace

void followLibraryEvent(Instrument& instrument) {
    const bool uniform = textOf(instrument.Train.Type) == "uniform";
    const double library = uniform ? instrument.EventList.Uniform : instrument.EventList.Mixed[0];
    // An entry outside 1 to 20, such as the 0 of an empty slot, leaves LibID as it was.
    if (library >= 1 && library <= 20) instrument.LibID = int(library);
}

EditOutcome edit(Instrument& instrument, Setting setting, const SettingValue& value, int event) {
    return editWith(instrument, [&] { return apply(instrument, setting, value, event); });
}

EditOutcome editMixed(Instrument& instrument, const std::array<double, 20>& entries) {
    return editWith(instrument, [&] {
        // All slots are checked before the assignment, so a single NaN or infinity refuses the
        // whole list and the old one stays.
        for (double slot : entries) {
            if (!std::isfinite(slot)) return false;
        }
        instrument.EventList.Mixed = entries;
        return true;
    });
}

EditOutcome editEvent(Instrument& instrument, int n, const EventRecord& record) {
    if (n < 1 || n > 20) return EditOutcome::Refused;
    return editWith(instrument, [&] {
        orvex::Event& target = instrument.event(n);
        const auto& table = Event::fields();
        // In the table's order, so the type comes first and the mirror follows the new type.
        for (const auto& f : table.fields()) {
            if (!f.item) continue;
            const SettingValue value = table.valueOf(record, f);
            // A setting absent from the record leaves the event's own value in place. The result
            // of storeValue is not checked, so a value the field cannot hold does not refuse the
            // rest of the record.
            if (!std::holds_alternative<std::monostate>(value)) table.storeValue(target, f, value);
        }
        table.applyRules(target);
        return true;
    });
}

EditOutcome editAll(Instrument& instrument, const SettingsSnapshot& snapshot) {
    // A file that carries an envelope brings it along; the change is logged as any other.
    const std::optional<EnvelopeRecord> envelopeBefore = instrument.Envelope;
    const EditOutcome outcome = editWith(instrument, [&] {
        const bool wasCurrent = instrument.Config.isCurrentMode();
        instrument.applySnapshot(snapshot);
        if (instrument.Config.isCurrentMode() != wasCurrent) {
            // Loaded values are the file's own: nothing is kept to come back.
            instrument.keptInVoltage.clear();
            instrument.keptInCurrent.clear();
        }
        return true;
    });
    // A changed envelope makes the result Changed even if editWith found no setting that differs.
    if (instrument.Envelope == envelopeBefore) return outcome;
    logEnvelopeChange(instrument, envelopeBefore);
    return EditOutcome::Changed;
}

SettingValue valueOf(const Instrument& instrument, Setting setting, int event) {
    const SettingInfo& info = settingInfo(setting);
    switch (info.block) {
        case SettingBlock::Identity: {
            const auto& table = Instrument::identityFields();
            return table.valueOf(instrument, table.field(info.key));
        }
        case SettingBlock::Config:
            return Config::fields().valueOf(instrument.Config, Config::fields().field(info.key));
        case SettingBlock::Train:
            return Train::fields().valueOf(instrument.Train, Train::fields().field(info.key));
        case SettingBlock::EventList:
            return instrument.EventList.Uniform;
        case SettingBlock::Event:
            if (event < 1 || event > 20) return {};
            return Event::fields().valueOf(instrument.event(event),
                                           Event::fields().field(info.key));
    }
    return {};
}

DerivedTrain derivedTrain(const Instrument& instrument) {
    const QString mode = textOf(instrument.Config.Auto);
    DerivedTrain derived;
    const Instrument::TotalEventDuration span = instrument.getTotalEventDuration();
    if (mode == "count") {
        derived.Quantity = 1;
        derived.Dur = span.total;
        derived.Period = span.total;
    } else if (mode == "fill") {
        const double dur = instrument.Train.Dur;
        derived.Period = dur;
        // The first delay is spent once and each repetition then takes `each`. With total 1100,
        // firstDelay 100 and Dur 5000, each is 1000 and (5000 - 100) / 1000 = 4.9 gives 4; a Dur
        // of 500 gives 0.4, floored to 0 and raised to 1.
        const double each = span.total - span.firstDelay;
        if (each != 0) derived.Quantity = std::max(1.0, std::floor((dur - span.firstDelay) / each));
    }
    return derived;
}

std::vector<QString> modeSwitchEffects(const Instrument& instrument, const QString& mode) {
    const bool toCurrent = mode == "intCurrent";
    if (toCurrent == instrument.Config.isCurrentMode()) return {};
    // The cast only lets amplitudes() build its list; the pointers are read here and never written
    // through.
    auto& probe = const_cast<Instrument&>(instrument);
    const std::vector<double*> all = amplitudes(probe);
    const auto& back = toCurrent ? instrument.keptInCurrent : instrument.keptInVoltage;
    size_t restored = 0;
    for (const Instrument::ClampedAmplitude& k : back) {
        // Same test as in switchAmplitudeUnit; the two must stay in step or the preview counts
        // wrongly.
        if (k.index < all.size() && *all[k.index] == k.clamped) ++restored;
    }
    // Counted as the pulses play them: a single phase has no second amplitude.
    std::vector<double> played{instrument.Train.Level};
    for (int n = 1; n <= 20; ++n) {
        const orvex::Event& e = instrument.event(n);
        played.push_back(e.Amp1);
        if (!e.isBiphasic() && e.Type.value_or(QString()) != "monophasic") played.push_back(e.Amp2);
    }
    size_t clamped = 0;
    for (double a : played) {
        if (limits::clampAmplitude(a, toCurrent) != a) ++clamped;
    }
    std::vector<QString> effects;
    // QT_TRANSLATE_NOOP only marks the literals for extraction; the lookup happens here and must
    // use the same context name.
    const auto translated = [](const char* text) {
        return QCoreApplication::translate("orvex::SettingEdit", text);
    };
    if (restored > 0) {
        const char* text =
            toCurrent
                ? (restored == 1 ? QT_TRANSLATE_NOOP("orvex::SettingEdit",
                                                     "1 amplitude returns to the value held in "
                                                     "current mode")
                                 : QT_TRANSLATE_NOOP("orvex::SettingEdit",
                                                     "%1 amplitudes return to the value held in "
                                                     "current mode"))
                : (restored == 1 ? QT_TRANSLATE_NOOP("orvex::SettingEdit",
                                                     "1 amplitude returns to the value held in "
                                                     "voltage mode")
                                 : QT_TRANSLATE_NOOP("orvex::SettingEdit",
                                                     "%1 amplitudes return to the value held in "
                                                     "voltage mode"));
        effects.push_back(restored == 1 ? translated(text) : translated(text).arg(restored));
    }
    if (clamped > 0) {
        const QString limit = calcDisplayAmps(limits::kMaxCurrent).trimmed();
        effects.push_back(
            clamped == 1 ? QCoreApplication::translate("orvex::SettingEdit",
                                                       "1 amplitude above %1 will be set to %2")
                               .arg(limit, limit)
                         : QCoreApplication::translate("orvex::SettingEdit",
                                                       "%1 amplitudes above %2 will be set to %3")
                               .arg(QString::number(clamped), limit, limit));
    }
    return effects;
}

}  // namespace orvex
