/*
 * Lets Python read and change an instrument's settings through light views that share one model.
 * The attributes are generated from the model's field tables: a read goes through toPython, an
 * assignment through checkedValue and then, for settings a person edits, through the model's
 * edit(). Loading, unpickling, copying and from_dict build a snapshot first and hand it to
 * Settings::of, which fills a fresh model from it. Checks throw before anything is stored in the
 * model, so a refused assignment leaves the settings as they were.
 */
#include "settings_bindings.h"

#include <pybind11/stl.h>

#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <deque>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/model/timing_check.h"
#include "core/notebook/stimulus_description.h"
#include "names.h"
#include "python_values.h"
#include "script_error.h"

namespace py = pybind11;

namespace orvex::script {

namespace {

// Event numbers run from 1 up to and including this, so loops over them start at 1; fromDict
// subtracts 1 where it indexes the snapshot's events, which start at 0.
constexpr int kEvents = 20;

// The views hold no settings, just a share of the model. A script can keep s.config, drop s and go
// on using the block; what it assigns there shows in whatever else shares that model.
struct ConfigView {
    std::shared_ptr<Instrument> model;
};
struct TrainView {
    std::shared_ptr<Instrument> model;
};
struct EventListView {
    std::shared_ptr<Instrument> model;
};
// The number is checked where a view is made, in Events.__getitem__ and __iter__, and is read-only
// in Python; eventOf and editedEvent rely on it being 1 to 20.
struct EventView {
    std::shared_ptr<Instrument> model;
    int number;
};
struct EventsView {
    std::shared_ptr<Instrument> model;
};
struct EnvelopeView {
    std::shared_ptr<Instrument> model;
};

// The property docstrings must outlive the module's types.
const char* keep(std::string text) {
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid. In a vector, a short text stored inside its string object would move with it and
    // leave the old pointer dangling.
    static std::deque<std::string> texts;
    return texts.emplace_back(std::move(text)).c_str();
}

// The unit of a setting's number, as the model and the wire hold it.
const char* unitOf(SettingKind kind) {
    // The results carry their own leading space or comma because addFields appends them straight
    // to the key, giving "... in Hz" or "..., a count". Enumerations and texts have no unit and
    // add nothing.
    switch (kind) {
        case SettingKind::Time:
            return " in \u00b5s";
        case SettingKind::Amplitude:
            return " in \u00b5V (\u00b5A in the intCurrent mode)";
        case SettingKind::Frequency:
            return " in Hz";
        case SettingKind::Count:
            return ", a count";
        case SettingKind::Enumeration:
        case SettingKind::Text:
            break;
    }
    return "";
}

// Needs f.values to be set: both callers test it first, since it is dereferenced here and is null
// for a setting that is no enumeration.
template <class Block, class Record>
QString allowedNames(const SettingField<Block, Record>& f) {
    QStringList names;
    for (const auto& [name, number] : f.values->members()) names << name;
    return names.join(", ");
}

bool isNumber(const py::handle& value) {
    // Python's bool is a subclass of int, so without the first test True would pass as 1. Objects
    // that can merely be converted to a number, such as a Decimal or the text "5", are refused
    // too.
    return !py::isinstance<py::bool_>(value) &&
           (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value));
}

// What an assignment gives, checked as a screen's entry is: a name of the enumeration, a text,
// or a finite number (which the setting's clamp then keeps within the instrument's limits).
template <class Block, class Record>
SettingValue checkedValue(const SettingField<Block, Record>& f, const py::object& value) {
    // This stores nothing, so a throw from here leaves the record untouched. The messages use the
    // snake_case name because that is what the script wrote, not the model's key.
    const std::string name = snakeCase(f.key);
    if (f.values) {
        if (!py::isinstance<py::str>(value)) throw py::type_error(name + " takes a name");
        const QString given = QString::fromStdString(value.cast<std::string>());
        if (!f.values->contains(given))
            throw py::value_error(name + " takes one of: " + allowedNames(f).toStdString());
        return given;
    }
    if (f.kind == SettingKind::Text) {
        // A serial number is a number or a text, as the instrument reports it.
        const bool numberToo =
            std::holds_alternative<QJsonValue Block::*>(f.member) && isNumber(value);
        // The number is passed on as a number and not turned into text, so what the script reads
        // back has the type it gave, as a float.
        if (numberToo) return value.cast<double>();
        if (!py::isinstance<py::str>(value)) throw py::type_error(name + " takes a text");
        return QString::fromStdString(value.cast<std::string>());
    }
    if (!isNumber(value)) throw py::type_error(name + " takes a number");
    const double number = value.cast<double>();
    // NaN compares false with both ends of a range, so it is refused here and not left to a clamp;
    // infinity is refused along with it.
    if (!std::isfinite(number)) throw py::value_error(name + " takes a finite number");
    return number;
}

// What an assignment edits: the model, the setting and its event, for settings a person edits.
template <class View>
struct Edited {
    // A reference, valid while the view it came from holds the model: the setter makes an Edited
    // and uses it up within one call. The event stays 0 for blocks that are not events.
    Instrument& model;
    int event = 0;
};

// blockOf finds the record that reads and direct stores use, and editedOf gives what edit() needs.
// The block argument tells settingOf which block a key belongs to, so it must match the table
// passed with it.
template <class View, class Block, class Record>
void addFields(py::class_<View>& cls, const FieldTable<Block, Record>& table, SettingBlock block,
               Block& (*blockOf)(const View&), Edited<View> (*editedOf)(const View&)) {
    for (const SettingField<Block, Record>& f : table.fields()) {
        // The getter and setter keep this pointer long after the loop has ended, so the table must
        // live as long as the Python types do.
        const SettingField<Block, Record>* field = &f;
        std::string doc = std::string("The model's ") + f.key + unitOf(f.kind);
        if (f.values) doc += ": one of " + allowedNames(f).toStdString();
        if (f.clamp) doc += "; clamped to the instrument's range on assignment";
        // Looked up once, while binding, and captured by the setter. An empty result marks a field
        // that has no edit of its own and is stored directly.
        const std::optional<Setting> setting = settingOf(block, QLatin1String(f.key));
        cls.def_property(
            snakeCase(f.key).c_str(),
            [field, blockOf](const View& view) {
                // Numbers are held as doubles: a count of 3.0 is read as 3, while a time of 5000.0
                // stays a float even though it is whole.
                return toPython(FieldTable<Block, Record>::valueOf(blockOf(view), *field),
                                field->kind == SettingKind::Count);
            },
            [field, blockOf, editedOf, setting](const View& view, const py::object& value) {
                // Checked before the three ways of storing part, so they share the same type rules
                // and none of them starts with a value that was refused.
                const SettingValue checked = checkedValue(*field, value);
                // A setting a person edits is edited as every front end edits it; what the
                // instrument reports of itself is only carried.
                if (setting) {
                    const Edited<View> edited = editedOf(view);
                    edit(edited.model, *setting, checked, edited.event);
                } else if (std::holds_alternative<QJsonValue Block::*>(field->member)) {
                    // A number or a text, kept as given.
                    FieldTable<Block, Record>::store(blockOf(view), *field, checked);
                } else {
                    FieldTable<Block, Record>::storeValue(blockOf(view), *field, checked);
                }
            },
            keep(doc));
    }
}

// A const Settings still yields a model that can be changed, since the constness of a shared_ptr
// does not extend to what it points to. The functions for the views below depend on the same
// thing, which lets setters take their view by const reference.
Instrument& identityOf(const Settings& settings) {
    return *settings.model;
}
Edited<Settings> editedIdentity(const Settings& settings) {
    return {*settings.model};
}
template <class View>
Edited<View> editedBlock(const View& view) {
    return {*view.model};
}
// The one block where edit() must be told which of several records is meant; the others leave the
// event at its default of 0.
Edited<EventView> editedEvent(const EventView& view) {
    return {*view.model, view.number};
}
Config& configOf(const ConfigView& view) {
    return view.model->Config;
}
Train& trainOf(const TrainView& view) {
    return view.model->Train;
}
Event& eventOf(const EventView& view) {
    return view.model->event(view.number);
}

// Slots are doubles in the model. One that is no event slot reads as None, and 7.0 reads as 7
// because the count flag is set.
py::object slotValue(double value) {
    if (!EventList::isEventSlot(value)) return py::none();
    return toPython(SettingValue(value), true);
}

// The whole list is built and checked before editMixed sees it, so a bad entry in the middle
// leaves the old slots in place. [3, None, 7] gives 3, an empty slot, 7 and then 17 empty slots;
// an empty list clears all twenty.
void setMixed(Instrument& model, const py::sequence& entries) {
    if (entries.size() > 20) throw py::value_error("mixed takes at most 20 slots");
    std::array<double, 20> mixed;
    mixed.fill(EventList::kEmptySlot);
    for (size_t i = 0; i < entries.size(); ++i) {
        const py::object slot = entries[i];
        if (slot.is_none()) continue;
        if (py::isinstance<py::bool_>(slot) ||
            !(py::isinstance<py::int_>(slot) || py::isinstance<py::float_>(slot)))
            throw py::type_error("mixed takes event numbers or None");
        const double number = slot.cast<double>();
        if (!std::isfinite(number)) throw py::value_error("mixed takes finite event numbers");
        mixed[i] = number;
    }
    editMixed(model, mixed);
}

// An envelope figure as an assignment gives it: None (no such limit) or a number it takes.
std::optional<double> envelopeFigure(const EnvelopeKey& key, const py::handle& value) {
    if (value.is_none()) return std::nullopt;
    const std::string name = key.python;
    if (!isNumber(value)) throw py::type_error(name + " takes a number or None");
    const double number = value.cast<double>();
    // envelopeValueFits alone decides whether the number is taken; the switch just words the
    // refusal. Range::Any leaves the switch for the general text after it, so NaN given to a
    // Positive figure is reported as not above 0.
    if (!envelopeValueFits(key, number)) {
        switch (key.range) {
            case EnvelopeKey::Range::Positive:
                throw py::value_error(name + " takes a number above 0");
            case EnvelopeKey::Range::NonNegative:
                throw py::value_error(name + " takes a number of 0 or more");
            case EnvelopeKey::Range::Any:
                break;
        }
        throw py::value_error(name + " takes a finite number");
    }
    return number;
}

// Changes one figure and keeps the others. With no envelope yet it starts from an empty record, so
// the first figure a script assigns is what brings the envelope into being.
void storeEnvelopeFigure(std::optional<EnvelopeRecord>& envelope, const EnvelopeKey& key,
                         std::optional<double> value) {
    EnvelopeRecord record = envelope.value_or(EnvelopeRecord{});
    record.*key.member = value;
    // An assignment, None included, replaces what could not be read for this key, so the key no
    // longer counts as unreadable.
    record.unreadable.removeAll(QLatin1String(key.key));
    // A record that reports itself empty is not kept: the model then has no envelope at all, the
    // same state that clear() leaves.
    envelope = record.empty() ? std::nullopt : std::optional(record);
}

// Every key is present, with None both when there is no envelope and when the figure is unset.
// fromDict takes None back as no limit, so the dict keeps the same shape on the round trip.
py::dict envelopeDict(const Instrument& model) {
    py::dict values;
    for (const EnvelopeKey& k : envelopeKeys()) {
        const std::optional<double> value =
            model.Envelope ? (*model.Envelope).*k.member : std::nullopt;
        values[py::str(k.python)] = value ? py::object(py::float_(*value)) : py::object(py::none());
    }
    return values;
}

// A block's settings under their Python names, in the table's order.
template <class Block, class Record>
py::dict fieldsDict(const FieldTable<Block, Record>& table, const Block& block) {
    // The names come from snakeCase here, in addFields and in storeDict. They must stay alike, or
    // from_dict would not find the settings that to_dict wrote.
    py::dict values;
    for (const SettingField<Block, Record>& f : table.fields()) {
        values[py::str(snakeCase(f.key))] =
            toPython(FieldTable<Block, Record>::valueOf(block, f), f.kind == SettingKind::Count);
    }
    return values;
}

// Empty slots stay in the list as None instead of being left out, because a slot's position is its
// place in the train.
py::dict eventListDict(const Instrument& model) {
    py::list mixed;
    for (double slot : model.EventList.Mixed) mixed.append(slotValue(slot));
    py::dict values;
    values["uniform"] = slotValue(model.EventList.Uniform);
    values["mixed"] = mixed;
    return values;
}

// The identity settings lie at the top level, next to the named blocks, and fromDict takes them
// apart again by testing the block names first. Event keys are ints here and become texts once the
// dict has been through JSON.
py::dict settingsDict(const Instrument& model) {
    py::dict values = fieldsDict(Instrument::identityFields(), model);
    values["config"] = fieldsDict(Config::fields(), model.Config);
    values["train"] = fieldsDict(Train::fields(), model.Train);
    values["event_list"] = eventListDict(model);
    py::dict events;
    for (int n = 1; n <= kEvents; ++n)
        events[py::int_(n)] = fieldsDict(Event::fields(), model.event(n));
    values["events"] = events;
    values["envelope"] = envelopeDict(model);
    return values;
}

// "Train(type='mixed', delay=5000.0, ...)": every setting, as the attributes give them.
std::string callRepr(const std::string& name, const py::dict& values) {
    // Keys are written bare with str() and values with repr(), which is what puts the quotes in
    // type='mixed'. An empty dict gives just the name and "()".
    std::string text = name + "(";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) text += ", ";
        first = false;
        text += py::str(key).cast<std::string>() + "=" + py::repr(value).cast<std::string>();
    }
    return text + ")";
}

// The number is not part of the field table. It is put in first, and since Python dicts keep the
// order of insertion it also leads the text.
std::string eventRepr(const Instrument& model, int number) {
    py::dict values;
    values["number"] = number;
    for (const auto& [key, value] : fieldsDict(Event::fields(), model.event(number)))
        values[key] = value;
    return callRepr("Event", values);
}

std::string settingsRepr(const Instrument& model) {
    std::string text = callRepr("Settings", fieldsDict(Instrument::identityFields(), model));
    // Removes the closing parenthesis that callRepr wrote, so the blocks can follow as further
    // arguments; the return puts it back after the list of events.
    text.pop_back();
    text += ", config=" + callRepr("Config", fieldsDict(Config::fields(), model.Config));
    text += ", train=" + callRepr("Train", fieldsDict(Train::fields(), model.Train));
    text += ", event_list=" + callRepr("EventList", eventListDict(model));
    text += ", events=[";
    for (int n = 1; n <= kEvents; ++n) text += (n > 1 ? ", " : "") + eventRepr(model, n);
    return text + "])";
}

py::dict asDict(const py::handle& value, const std::string& where) {
    if (!py::isinstance<py::dict>(value)) throw py::type_error(where + " takes a dict");
    return py::reinterpret_borrow<py::dict>(value);
}

// Stores the dict's values in a record as an assignment checks them; None leaves a value absent.
template <class Block, class Record>
void storeDict(const FieldTable<Block, Record>& table, Record& record, const py::dict& values,
               const std::string& where) {
    // Settings the dict does not name keep what the record held. A throw can leave the record half
    // filled, which does no harm because fromDict works on a snapshot of its own and discards it
    // then.
    for (const auto& [key, value] : values) {
        const std::string name = py::str(key).cast<std::string>();
        const auto& fields = table.fields();
        const auto f = std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
            return snakeCase(field.key) == name;
        });
        // An unknown name is an error and is not skipped, so a misspelt key cannot quietly leave a
        // default in place. The prefix says where it was, as in "no setting train.dely"; for the
        // identity it is empty.
        if (f == fields.end()) throw py::value_error("no setting " + where + name);
        const py::object given = py::reinterpret_borrow<py::object>(value);
        FieldTable<Block, Record>::store(
            record, *f, given.is_none() ? SettingValue() : checkedValue(*f, given));
    }
}

// The result always holds a value, as None turns into the empty-slot number; it is optional
// because that is how the snapshot keeps its slots. The range is not checked here.
std::optional<double> slotOf(const py::handle& value, const char* name) {
    if (value.is_none()) return EventList::kEmptySlot;
    if (!isNumber(value)) throw py::type_error(std::string(name) + " takes event numbers or None");
    const double number = value.cast<double>();
    if (!std::isfinite(number)) throw py::value_error(std::string(name) + " takes finite numbers");
    return number;
}

// What to_dict() gives, read back as a file is: clamped by the same descriptions, and whatever
// the dict leaves out at the defaults of Settings().
Settings fromDict(const py::dict& values) {
    // The code below dereferences the Config, Train, EventList and Event parts of this snapshot,
    // so it has to start from a complete one and not from a blank SettingsSnapshot.
    SettingsSnapshot snapshot = Settings::make().snapshot();
    for (const auto& [key, value] : values) {
        const std::string name = py::str(key).cast<std::string>();
        if (name == "config") {
            storeDict(Config::fields(), *snapshot.Config, asDict(value, name), "config.");
        } else if (name == "train") {
            storeDict(Train::fields(), *snapshot.Train, asDict(value, name), "train.");
        } else if (name == "event_list") {
            for (const auto& [entry, given] : asDict(value, name)) {
                const std::string slot = py::str(entry).cast<std::string>();
                if (slot == "uniform") {
                    snapshot.EventList->Uniform = slotOf(given, "uniform");
                } else if (slot == "mixed") {
                    // A str is a sequence in Python as well. Without the second test, "12" would
                    // be walked character by character and refused with a message about event
                    // numbers.
                    if (!py::isinstance<py::sequence>(given) || py::isinstance<py::str>(given))
                        throw py::type_error("mixed takes a list");
                    const auto list = py::reinterpret_borrow<py::sequence>(given);
                    if (list.size() > 20) throw py::value_error("mixed takes at most 20 slots");
                    // A list that is given replaces all twenty slots: [1, 2] leaves 18 empty ones
                    // after it, not the defaults. The defaults stay just when "mixed" is missing
                    // from the dict.
                    std::vector<std::optional<double>> mixed(20, EventList::kEmptySlot);
                    for (size_t i = 0; i < list.size(); ++i) mixed[i] = slotOf(list[i], "mixed");
                    snapshot.EventList->Mixed = mixed;
                } else {
                    throw py::value_error("no setting event_list." + slot);
                }
            }
        } else if (name == "envelope") {
            for (const auto& [entry, given] : asDict(value, name)) {
                const std::string figure = py::str(entry).cast<std::string>();
                const auto& keys = envelopeKeys();
                const auto k = std::find_if(keys.begin(), keys.end(), [&](const EnvelopeKey& key) {
                    return figure == key.python;
                });
                if (k == keys.end()) throw py::value_error("no setting envelope." + figure);
                // The same two functions as behind the attributes, so None, the ranges and the
                // messages agree with an assignment to Settings.envelope.
                storeEnvelopeFigure(snapshot.Envelope, *k, envelopeFigure(*k, given));
            }
        } else if (name == "events") {
            for (const auto& [number, event] : asDict(value, name)) {
                // Event numbers, also as the texts that json.dumps makes of them.
                const py::object n = py::isinstance<py::str>(number)
                                         ? py::module_::import("builtins").attr("int")(number)
                                         : py::reinterpret_borrow<py::object>(number);
                const int k = n.cast<int>();
                if (k < 1 || k > kEvents) throw py::index_error("events are numbered 1 to 20");
                // Event 3 is at index 2. A record that is absent is created first, so that
                // storeDict has something to write to.
                auto& record = (*snapshot.Event)[size_t(k - 1)];
                if (!record) record = EventRecord{};
                const std::string where = "events[" + std::to_string(k) + "].";
                storeDict(Event::fields(), *record, asDict(event, where), where);
            }
        } else {
            // Any other key is tried as an identity setting: it is wrapped in a dict of one entry
            // so that storeDict can do the lookup, the check and the refusal of unknown names.
            py::dict identity;
            identity[key] = value;
            storeDict(Instrument::identityFields(), snapshot, identity, "");
        }
    }
    return Settings::of(snapshot);
}

// A path as Python gives it: a text, bytes or an os.PathLike.
QString pathText(const py::object& path) {
    return QString::fromStdString(
        py::module_::import("os").attr("fsdecode")(path).cast<std::string>());
}

// What pickle keeps: the configuration file's text, which every version reads.
py::bytes pickledState(const Settings& s) {
    const QByteArray file = configFile::encode(s.snapshot());
    return py::bytes(file.constData(), size_t(file.size()));
}

// Goes through Settings::of just as load() does, so an unpickled object is a new model that shares
// nothing with the one that was pickled.
Settings unpickled(const py::bytes& state) {
    const std::string bytes = state;
    const auto snapshot = configFile::decode(QByteArray::fromStdString(bytes));
    if (!snapshot) throw py::value_error("not a pickled orvexq7.Settings");
    return Settings::of(*snapshot);
}

// The first snapshot takes the screen side of the comparison and the second the instrument side.
// So differences() gives this object's value third in the tuple and the other's fourth; swapping
// the arguments would swap them.
py::list differenceList(const SettingsSnapshot& a, const SettingsSnapshot& b) {
    py::list list;
    for (const SettingDifference& d : compareSnapshots(a, b)) {
        list.append(py::make_tuple(d.block.toStdString(), d.key.toStdString(),
                                   d.screen.toStdString(), d.instrument.toStdString()));
    }
    return list;
}

}  // namespace

Settings Settings::make() {
    // A new Instrument at every call: separate Settings objects never start out sharing a model,
    // which copy() depends on.
    return Settings{std::make_shared<Instrument>()};
}

Settings Settings::of(const SettingsSnapshot& snapshot) {
    Settings settings = make();
    settings.model->setMenuVals(snapshot);
    // An upload takes the names only; a script's copy keeps what the instrument reported too.
    const auto& identity = Instrument::identityFields();
    for (const auto& f : identity.fields()) {
        const SettingValue value = identity.valueOf(snapshot, f);
        // An absent value is skipped, so the fresh model keeps its own. The loop runs after
        // setMenuVals, so what is stored here has the last word on the identity.
        if (!std::holds_alternative<std::monostate>(value))
            identity.store(*settings.model, f, value);
    }
    return settings;
}

// Event is registered before Events, and the views before Settings. pybind11 can put a type's
// Python name in a signature once it is registered; before that it falls back on the C++ name.
void bindSettings(py::module_& m) {
    py::class_<ConfigView> config(m, "Config", "The general configuration block of a Settings.");
    addFields(config, Config::fields(), SettingBlock::Config, &configOf, &editedBlock<ConfigView>);
    config.def("__repr__", [](const ConfigView& v) {
        return callRepr("Config", fieldsDict(Config::fields(), v.model->Config));
    });

    py::class_<TrainView> train(m, "Train", "The pulse train block of a Settings.");
    addFields(train, Train::fields(), SettingBlock::Train, &trainOf, &editedBlock<TrainView>);
    train.def("__repr__", [](const TrainView& v) {
        return callRepr("Train", fieldsDict(Train::fields(), v.model->Train));
    });

    py::class_<EventView> event(m, "Event", "One of the twenty pulse events of a Settings.");
    event.def_property_readonly(
        "number", [](const EventView& view) { return view.number; },
        "The event's number, 1 to 20.");
    addFields(event, Event::fields(), SettingBlock::Event, &eventOf, &editedEvent);
    event.def("__repr__", [](const EventView& v) { return eventRepr(*v.model, v.number); });

    py::class_<EventListView>(m, "EventList", "Which events the train plays.")
        .def_property(
            "uniform", [](const EventListView& v) { return slotValue(v.model->EventList.Uniform); },
            [](const EventListView& v, double number) {
                // The double parameter lets pybind11 turn away None and texts with a TypeError
                // before this runs, which leaves NaN and infinity to refuse here.
                if (!std::isfinite(number)) throw py::value_error("uniform takes an event number");
                edit(*v.model, Setting::Uniform, number);
            },
            "The event a uniform train plays, 1 to 20 (clamped on assignment).")
        .def_property(
            "mixed",
            [](const EventListView& v) {
                // A new list at each read, so changing an entry of it does not reach the model. A
                // script takes the list, changes it and assigns it back as a whole.
                py::list entries;
                for (double slot : v.model->EventList.Mixed) entries.append(slotValue(slot));
                return entries;
            },
            [](const EventListView& v, const py::sequence& entries) {
                setMixed(*v.model, entries);
            },
            "The twenty entries of a mixed train: event numbers, None for an empty slot. Assign "
            "a whole list (shorter lists leave the remaining entries empty).")
        .def("__repr__",
             [](const EventListView& v) { return callRepr("EventList", eventListDict(*v.model)); });

    py::class_<EventsView>(m, "Events", "The twenty events, numbered 1 to 20 as on the instrument.")
        .def("__len__", [](const EventsView&) { return kEvents; })
        .def("__getitem__",
             [](const EventsView& v, int number) {
                 // Numbers are not Python indices: 0 is refused, and negative ones do not count
                 // from the end.
                 if (number < 1 || number > kEvents)
                     throw py::index_error("events are numbered 1 to 20");
                 return EventView{v.model, number};
             })
        .def("__iter__",
             [](const EventsView& v) {
                 // Without an __iter__, Python would call __getitem__ from 0 upwards, and the
                 // IndexError for 0 would end the loop before the first event.
                 py::list events;
                 for (int n = 1; n <= kEvents; ++n) events.append(py::cast(EventView{v.model, n}));
                 return events.attr("__iter__")();
             })
        .def("__repr__", [](const EventsView& v) {
            std::string text = "Events([";
            for (int n = 1; n <= kEvents; ++n) text += (n > 1 ? ", " : "") + eventRepr(*v.model, n);
            return text + "])";
        });

    py::class_<EnvelopeView> envelope(
        m, "Envelope",
        "The limits the settings must keep to, with the electrode they were set for: "
        "configuration files carry them, and the lab-wide file tightens every one. None is no "
        "such limit; an upload beyond them raises EnvelopeBreach and sends nothing.");
    for (const EnvelopeKey& k : envelopeKeys()) {
        // Captured by both lambdas, so the list behind envelopeKeys() must stay in place for as
        // long as the type exists.
        const EnvelopeKey* key = &k;
        std::string doc = std::string("The envelope's ") + k.key;
        // Tests for an empty text, not for a null pointer: a figure without a unit must have ""
        // here.
        if (*k.unit) doc += std::string(" in ") + k.unit;
        doc += ", or None";
        envelope.def_property(
            k.python,
            [key](const EnvelopeView& v) -> py::object {
                const std::optional<double> value =
                    v.model->Envelope ? (*v.model->Envelope).*key->member : std::nullopt;
                return value ? py::object(py::float_(*value)) : py::object(py::none());
            },
            [key](const EnvelopeView& v, const py::object& value) {
                storeEnvelopeFigure(v.model->Envelope, *key, envelopeFigure(*key, value));
            },
            keep(doc));
    }
    envelope
        .def(
            "clear", [](const EnvelopeView& v) { v.model->Envelope.reset(); },
            "No envelope of the settings' own: only the lab-wide limits apply.")
        .def("__repr__",
             [](const EnvelopeView& v) { return callRepr("Envelope", envelopeDict(*v.model)); });

    py::class_<Settings> settings(
        m, "Settings",
        "Every setting of one instrument, as a configuration file holds them. Settings() holds "
        "the model's defaults. Times are in \u00b5s, amplitudes and levels in \u00b5V (\u00b5A in "
        "the intCurrent mode), as on the instrument.");
    settings.def(py::init(&Settings::make));
    addFields(settings, Instrument::identityFields(), SettingBlock::Identity, &identityOf,
              &editedIdentity);
    // The block properties build a new view at each access, so s.train is s.train is False in
    // Python, though both change the same model.
    settings
        .def_property_readonly(
            "config", [](const Settings& s) { return ConfigView{s.model}; },
            "The general configuration block.")
        .def_property_readonly(
            "train", [](const Settings& s) { return TrainView{s.model}; }, "The pulse train.")
        .def_property_readonly(
            "event_list", [](const Settings& s) { return EventListView{s.model}; },
            "Which events the train plays.")
        .def_property_readonly(
            "events", [](const Settings& s) { return EventsView{s.model}; },
            "The twenty events: events[1] to events[20].")
        .def(
            "save",
            [](const Settings& s, const py::object& path) {
                const QString file = pathText(path);
                const auto written =
                    jsonStore::writeFileWhole(file, configFile::encode(s.snapshot()));
                if (!written)
                    throw ScriptError(ErrorKind::General,
                                      "cannot write " + file + ": " + written.error);
            },
            py::arg("path"),
            "Writes the settings as a configuration file, whole (path: a str or os.PathLike).")
        .def(
            "describe",
            [](const Settings& s) {
                // The model the tool describes: built from the snapshot, as a file would be.
                return describedText(*describedInstrument(s.snapshot())).toStdString();
            },
            "The methods paragraph, the text orvexq7ctl describe prints for the same settings.")
        .def(
            "timing_problems",
            [](const Settings& s) {
                // The check runs on a second instrument built from the snapshot, so it neither
                // changes this model nor depends on anything the snapshot leaves out.
                std::vector<std::string> texts;
                for (const QString& text :
                     problemTexts(timingProblems(*describedInstrument(s.snapshot()))))
                    texts.push_back(text.toStdString());
                return texts;
            },
            "What the instrument cannot play as drawn, one text per problem, as orvexq7ctl "
            "check prints them; empty when nothing.")
        .def_property_readonly(
            "envelope", [](const Settings& s) { return EnvelopeView{s.model}; },
            "The limits the settings must keep to (assign None to a figure for no limit).")
        .def(
            "envelope_breaches",
            [](const Settings& s) {
                std::vector<std::string> texts;
                for (const QString& text :
                     breachTexts(checkEnvelope(*describedInstrument(s.snapshot())).breaches))
                    texts.push_back(text.toStdString());
                return texts;
            },
            "What exceeds the envelope and the lab-wide one, one text each, as orvexq7ctl "
            "check prints them; empty when nothing.")
        .def(
            "copy", [](const Settings& s) { return Settings::of(s.snapshot()); },
            "An independent copy.")
        .def("__copy__", [](const Settings& s) { return Settings::of(s.snapshot()); })
        .def("__deepcopy__",
             [](const Settings& s, const py::dict&) { return Settings::of(s.snapshot()); })
        .def(py::pickle(&pickledState, &unpickled))
        .def(
            "to_dict", [](const Settings& s) { return settingsDict(*s.model); },
            "The settings as a dict under the attributes' names: the identity, then \"config\", "
            "\"train\", \"event_list\", \"events\" (a dict from event number to its "
            "settings) and \"envelope\", in the attributes' units. Settings.from_dict() reads "
            "it back.")
        .def_static("from_dict", &fromDict, py::arg("values"),
                    "Settings from a dict as to_dict() gives it, checked as assignments are and "
                    "clamped as a loaded file is; what it leaves out keeps the defaults of "
                    "Settings().")
        .def(
            "differences",
            [](const Settings& s, const Settings& other) {
                return differenceList(s.snapshot(), other.snapshot());
            },
            py::arg("other"),
            "The settings an instrument holds that differ from `other`, as (block, key, this "
            "value, other value) tuples with the values as the screens show them.")
        .def("__eq__",
             [](const Settings& s, const Settings& other) {
                 // Equal means that differences() would be empty, as both rest on
                 // compareSnapshots; a setting that comparison passes over does not count here
                 // either.
                 return compareSnapshots(s.snapshot(), other.snapshot()).empty();
             })
        .def("__repr__", [](const Settings& s) { return settingsRepr(*s.model); });
    // Equality goes by contents that can change, so a hash taken from them would go stale inside a
    // set or dict. None makes hash() raise a TypeError.
    settings.attr("__hash__") = py::none();

    m.def(
        "load",
        [](const py::object& path) {
            const QString file = pathText(path);
            // Tested before reading so that a missing file gets its own exception class; one that
            // is there but cannot be read or decoded ends in NotConfigurationFile below.
            if (jsonStore::pathKind(file) == jsonStore::PathKind::Missing)
                throw ScriptError(ErrorKind::MissingFile, "no such file: " + file);
            QString error;
            const auto snapshot = configFile::read(file, &error);
            if (!snapshot) {
                throw ScriptError(ErrorKind::NotConfigurationFile,
                                  "not a configuration file: " + file +
                                      (error.isEmpty() ? "" : " (" + error + ")"));
            }
            return Settings::of(*snapshot);
        },
        py::arg("path"),
        "Reads a configuration file (path: a str or os.PathLike); MissingFile, a "
        "FileNotFoundError, when there is none.");
}

}  // namespace orvex::script
