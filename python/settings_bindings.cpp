#include "settings_bindings.h"

#include <pybind11/stl.h>

#include <QJsonDocument>
#include <cmath>
#include <deque>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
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

constexpr int kEvents = 20;

struct ConfigView {
    std::shared_ptr<Instrument> model;
};
struct TrainView {
    std::shared_ptr<Instrument> model;
};
struct EventListView {
    std::shared_ptr<Instrument> model;
};
struct EventView {
    std::shared_ptr<Instrument> model;
    int number;
};
struct EventsView {
    std::shared_ptr<Instrument> model;
};

// The property docstrings must outlive the module's types.
const char* keep(std::string text) {
    static std::deque<std::string> texts;
    return texts.emplace_back(std::move(text)).c_str();
}

template <class Block, class Record>
QString allowedNames(const SettingField<Block, Record>& f) {
    QStringList names;
    for (const auto& [name, number] : f.values->members()) names << name;
    return names.join(", ");
}

// What an assignment gives, checked as a screen's entry is: a name of the enumeration, a text,
// or a finite number (which the setting's clamp then keeps within the instrument's limits).
template <class Block, class Record>
SettingValue checkedValue(const SettingField<Block, Record>& f, const py::object& value) {
    const std::string name = snakeCase(f.key);
    if (f.values) {
        if (!py::isinstance<py::str>(value)) throw py::type_error(name + " takes a name");
        const QString given = QString::fromStdString(value.cast<std::string>());
        if (!f.values->contains(given))
            throw py::value_error(name + " takes one of: " + allowedNames(f).toStdString());
        return given;
    }
    if (f.kind == SettingKind::Text) {
        if (!py::isinstance<py::str>(value)) throw py::type_error(name + " takes a text");
        return QString::fromStdString(value.cast<std::string>());
    }
    if (py::isinstance<py::bool_>(value) ||
        !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))) {
        throw py::type_error(name + " takes a number");
    }
    const double number = value.cast<double>();
    if (!std::isfinite(number)) throw py::value_error(name + " takes a finite number");
    return number;
}

// What an assignment edits: the model, the setting and its event, for settings a person edits.
template <class View>
struct Edited {
    Instrument& model;
    int event = 0;
};

template <class View, class Block, class Record>
void addFields(py::class_<View>& cls, const FieldTable<Block, Record>& table, SettingBlock block,
               Block& (*blockOf)(const View&), Edited<View> (*editedOf)(const View&)) {
    for (const SettingField<Block, Record>& f : table.fields()) {
        const SettingField<Block, Record>* field = &f;
        std::string doc = std::string("The model's ") + f.key;
        if (f.values) doc += ": one of " + allowedNames(f).toStdString();
        if (f.clamp) doc += "; clamped to the instrument's range on assignment";
        const std::optional<Setting> setting = settingOf(block, QLatin1String(f.key));
        cls.def_property(
            snakeCase(f.key).c_str(),
            [field, blockOf](const View& view) {
                return toPython(FieldTable<Block, Record>::valueOf(blockOf(view), *field),
                                field->kind == SettingKind::Count);
            },
            [field, blockOf, editedOf, setting](const View& view, const py::object& value) {
                const SettingValue checked = checkedValue(*field, value);
                // A setting a person edits is edited as every front end edits it; what the
                // instrument reports of itself is only carried.
                if (setting) {
                    const Edited<View> edited = editedOf(view);
                    edit(edited.model, *setting, checked, edited.event);
                } else {
                    FieldTable<Block, Record>::storeValue(blockOf(view), *field, checked);
                }
            },
            keep(doc));
    }
}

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

py::object slotValue(double value) {
    if (!EventList::isEventSlot(value)) return py::none();
    return toPython(SettingValue(value), true);
}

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
    return Settings{std::make_shared<Instrument>()};
}

Settings Settings::of(const SettingsSnapshot& snapshot) {
    Settings settings = make();
    settings.model->setMenuVals(snapshot);
    // An upload takes the names only; a script's copy keeps what the instrument reported too.
    const auto& identity = Instrument::identityFields();
    for (const auto& f : identity.fields()) {
        const SettingValue value = identity.valueOf(snapshot, f);
        if (!std::holds_alternative<std::monostate>(value))
            identity.store(*settings.model, f, value);
    }
    return settings;
}

void bindSettings(py::module_& m) {
    py::class_<ConfigView> config(m, "Config", "The general configuration block of a Settings.");
    addFields(config, Config::fields(), SettingBlock::Config, &configOf, &editedBlock<ConfigView>);

    py::class_<TrainView> train(m, "Train", "The pulse train block of a Settings.");
    addFields(train, Train::fields(), SettingBlock::Train, &trainOf, &editedBlock<TrainView>);

    py::class_<EventView> event(m, "Event", "One of the twenty pulse events of a Settings.");
    event.def_property_readonly(
        "number", [](const EventView& view) { return view.number; },
        "The event's number, 1 to 20.");
    addFields(event, Event::fields(), SettingBlock::Event, &eventOf, &editedEvent);

    py::class_<EventListView>(m, "EventList", "Which events the train plays.")
        .def_property(
            "uniform", [](const EventListView& v) { return slotValue(v.model->EventList.Uniform); },
            [](const EventListView& v, double number) {
                if (!std::isfinite(number)) throw py::value_error("uniform takes an event number");
                edit(*v.model, Setting::Uniform, number);
            },
            "The event a uniform train plays, 1 to 20 (clamped on assignment).")
        .def_property(
            "mixed",
            [](const EventListView& v) {
                py::list entries;
                for (double slot : v.model->EventList.Mixed) entries.append(slotValue(slot));
                return entries;
            },
            [](const EventListView& v, const py::sequence& entries) {
                setMixed(*v.model, entries);
            },
            "The twenty entries of a mixed train: event numbers, None for an empty slot. Assign "
            "a whole list (shorter lists leave the remaining entries empty).");

    py::class_<EventsView>(m, "Events", "The twenty events, numbered 1 to 20 as on the instrument.")
        .def("__len__", [](const EventsView&) { return kEvents; })
        .def("__getitem__",
             [](const EventsView& v, int number) {
                 if (number < 1 || number > kEvents)
                     throw py::index_error("events are numbered 1 to 20");
                 return EventView{v.model, number};
             })
        .def("__iter__", [](const EventsView& v) {
            py::list events;
            for (int n = 1; n <= kEvents; ++n) events.append(py::cast(EventView{v.model, n}));
            return events.attr("__iter__")();
        });

    py::class_<Settings> settings(m, "Settings",
                                  "Every setting of one instrument, as a configuration file holds "
                                  "them. Settings() holds the model's defaults.");
    settings.def(py::init(&Settings::make));
    addFields(settings, Instrument::identityFields(), SettingBlock::Identity, &identityOf,
              &editedIdentity);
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
            [](const Settings& s, const std::string& path) {
                const QString file = QString::fromStdString(path);
                const auto written =
                    jsonStore::writeFileWhole(file, configFile::encode(s.snapshot()));
                if (!written)
                    throw ScriptError(ErrorKind::General,
                                      "cannot write " + file + ": " + written.error);
            },
            py::arg("path"), "Writes the settings as a configuration file, whole.")
        .def(
            "describe",
            [](const Settings& s) {
                // The model the tool describes: built from the snapshot, as a file would be.
                return methodsParagraph(*describedInstrument(s.snapshot())).toStdString();
            },
            "The methods paragraph, the text orvexq7ctl describe prints for the same settings.")
        .def(
            "timing_problems",
            [](const Settings& s) {
                std::vector<std::string> texts;
                for (const QString& text :
                     problemTexts(timingProblems(*describedInstrument(s.snapshot()))))
                    texts.push_back(text.toStdString());
                return texts;
            },
            "What the instrument cannot play as drawn, one text per problem, as orvexq7ctl "
            "check prints them; empty when nothing.")
        .def(
            "copy", [](const Settings& s) { return Settings::of(s.snapshot()); },
            "An independent copy.")
        .def(
            "to_dict", [](const Settings& s) { return toPython(s.snapshot().toJson()); },
            "The settings as the configuration file's JSON object.")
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
                 return compareSnapshots(s.snapshot(), other.snapshot()).empty();
             })
        .def("__repr__", [](const Settings& s) {
            return "<orvexq7.Settings " + s.model->InstrumentName.toStdString() + ": " +
                   s.model->Description.toStdString() + ">";
        });
    settings.attr("__hash__") = py::none();

    m.def(
        "load",
        [](const std::string& path) {
            const QString file = QString::fromStdString(path);
            QString error;
            const auto snapshot = configFile::read(file, &error);
            if (!snapshot) {
                throw ScriptError(ErrorKind::NotConfigurationFile,
                                  "not a configuration file: " + file +
                                      (error.isEmpty() ? "" : " (" + error + ")"));
            }
            return Settings::of(*snapshot);
        },
        py::arg("path"), "Reads a configuration file.");
}

}  // namespace orvex::script
