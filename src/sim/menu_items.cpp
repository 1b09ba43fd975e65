/*
 * Holds the simulated front panel's numbers as one sorted vector of (menu, item) keys and answers
 * reads and writes on it. A write first gets a rule from writableRule(), the only gate to changing
 * an item, then is limited by that rule, stored and returned as stored. A read first answers the
 * items that are fixed or derived, such as the network settings, and looks in the vector after
 * that. Each object starts as a copy of one default table, and find() and write() both rely on its
 * order by key.
 */
#include "sim/menu_items.h"

#include "core/protocol/menu_structure.h"
#include "core/protocol/wire_format.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvex {

namespace {

constexpr double kMaxTime = 93600000000.0;   // 26 hours in µs
// 200,000,000 µV is 200 V; amplitudes may go as far below zero as above.
constexpr double kMaxVoltage = 200000000.0;  // µV
constexpr double kMaxCurrent = 100000.0;     // µA
// Bounds the event menus, their defaults and the event numbers a write accepts.
// dangerousSettings() in simulated_instrument.cpp has the same 20 written out, so the two must
// change together.
constexpr int kEvents = 20;

enum class Kind {
    Enumerated,
    Time,
    Period,
    EventQuantity,
    TrainQuantity,
    Amplitude,
    EventNumber,
    Slot,
    Action,
};

struct Rule {
    Kind kind;
    // Set for Enumerated alone; write() dereferences it for that kind, so such a rule must carry
    // its table.
    const Enumeration* values = nullptr;
};

// Counts from the first event menu and needs the event menus to be numbered in one run: 19 above
// the first gives 20, while 20 above gives 21 and so 0, which means no event menu.
int eventOfMenu(int menu) {
    const int n = menu - menuStructure().eventMenu(1) + 1;
    return n >= 1 && n <= kEvents ? n : 0;
}

// Lists what may be written: the menu picks the branch, the item picks the rule. An item left out
// here is read only, because write() stops when it gets no rule.
std::optional<Rule> writableRule(int menu, int item) {
    const MenuStructure& m = menuStructure();
    if (menu == m.orvexMenu.general) {
        if (item == m.general.mode) return Rule{Kind::Enumerated, &m.mode};
        if (item == m.general.monitor) return Rule{Kind::Enumerated, &m.monitor};
        if (item == m.general.trigger) return Rule{Kind::Enumerated, &m.trigger};
        if (item == m.general.autoMode) return Rule{Kind::Enumerated, &m.autoMode};
        if (item == m.general.output) return Rule{Kind::Enumerated, &m.output};
        if (item == m.general.save) return Rule{Kind::Action};
    } else if (menu == m.orvexMenu.config) {
        if (item == m.config.periodOrFreq) return Rule{Kind::Enumerated, &m.periodOrFreq};
        if (item == m.config.sync1 || item == m.config.sync2)
            return Rule{Kind::Enumerated, &m.sync};
    } else if (menu == m.orvexMenu.uniform) {
        if (item == m.uniform.eventNumber) return Rule{Kind::EventNumber};
    } else if (menu == m.orvexMenu.train) {
        if (item == m.train.trainType) return Rule{Kind::Enumerated, &m.tType};
        if (item == m.train.delay || item == m.train.duration) return Rule{Kind::Time};
        if (item == m.train.period) return Rule{Kind::Period};
        if (item == m.train.quantity) return Rule{Kind::TrainQuantity};
        if (item == m.train.offsetOrHold) return Rule{Kind::Enumerated, &m.offsetOrHold};
        if (item == m.train.level) return Rule{Kind::Amplitude};
    } else if (menu == m.orvexMenu.eventlist) {
        if (std::find(m.eventList.begin(), m.eventList.end(), item) != m.eventList.end()) {
            return Rule{Kind::Slot};
        }
    } else if (eventOfMenu(menu) != 0) {
        // Item numbers are the same in each event menu, so one branch serves all 20.
        const auto& e = m.event;
        if (item == e.eType) return Rule{Kind::Enumerated, &m.eType};
        if (item == e.delay || item == e.dur1 || item == e.intr || item == e.dur2) {
            return Rule{Kind::Time};
        }
        if (item == e.quantity) return Rule{Kind::EventQuantity};
        if (item == e.period) return Rule{Kind::Period};
        if (item == e.amp1 || item == e.amp2) return Rule{Kind::Amplitude};
    }
    return std::nullopt;
}

QByteArray wire(double value) {
    return formatWireNumber(value).toLatin1();
}

// The front panel's values after a reset, the same for every instrument: made once.
const MenuItems::Values& defaultValues() {
    static const MenuItems::Values values = [] {
        // The map sorts by key, so the vector copied from it below is in the order the binary
        // searches need, whatever the order of the set() calls.
        std::map<std::pair<int, int>, double> defaults;
        const MenuStructure& m = menuStructure();
        const auto set = [&defaults](int menu, int item, double value) {
            defaults[{menu, item}] = value;
        };
        const auto number = [](const Enumeration& values, const char* name) {
            return *values.numberOf(QString::fromLatin1(name));
        };

        const int general = m.orvexMenu.general;
        set(general, m.general.mode, number(m.mode, "intVolt"));
        set(general, m.general.monitor, number(m.monitor, "scale1VperV"));
        set(general, m.general.trigger, number(m.trigger, "rising"));
        set(general, m.general.autoMode, number(m.autoMode, "none"));
        set(general, m.general.save, 0);
        set(general, m.general.output, number(m.output, "on"));

        const int config = m.orvexMenu.config;
        set(config, m.config.periodOrFreq, number(m.periodOrFreq, "period"));
        set(config, m.config.sync1, number(m.sync, "trainDuration"));
        set(config, m.config.sync2, number(m.sync, "trainDuration"));

        set(m.orvexMenu.uniform, m.uniform.eventNumber, 1);

        const int train = m.orvexMenu.train;
        set(train, m.train.trainType, number(m.tType, "mixed"));
        set(train, m.train.delay, 5000);
        set(train, m.train.duration, 50000);
        set(train, m.train.period, 50000);
        set(train, m.train.quantity, 1);
        set(train, m.train.offsetOrHold, number(m.offsetOrHold, "hold"));
        set(train, m.train.level, 1000);

        // -1 marks an empty slot, so after a reset the event list plays nothing.
        for (int slotItem : m.eventList) set(m.orvexMenu.eventlist, slotItem, -1);

        for (int n = 1; n <= kEvents; ++n) {
            const int menu = m.eventMenu(n);
            set(menu, m.event.eType, number(m.eType, "biphasic"));
            set(menu, m.event.delay, 1000);
            set(menu, m.event.quantity, 1);
            set(menu, m.event.period, 10000);
            set(menu, m.event.dur1, 1000);
            set(menu, m.event.amp1, 1000000);
            set(menu, m.event.intr, 1000);
            set(menu, m.event.dur2, 1000);
            set(menu, m.event.amp2, 1000000);
        }
        return MenuItems::Values(defaults.begin(), defaults.end());
    }();
    return values;
}

}  // namespace

MenuItems::MenuItems(QString serial, int pin)
    : values_(defaultValues()), serial_(std::move(serial)), pin_(pin) {}

std::optional<QByteArray> MenuItems::read(int menu, int item) const {
    const MenuStructure& m = menuStructure();
    if (menu == m.orvexMenu.config && item == m.config.serialNumber) return serial_.toLatin1();
    if (menu == m.orvexMenu.network) {
        if (item == m.network.address) return QByteArrayLiteral("192.168.1.100");
        if (item == m.network.subnet) return QByteArrayLiteral("255.255.255.0");
        if (item == m.network.gateway) return QByteArrayLiteral("192.168.1.1");
        if (item == m.network.pinNumber) return QByteArray::number(pin_);
    }
    if (menu == m.orvexMenu.uniform && item == m.uniform.MAC) {
        return QByteArrayLiteral("00:50:C2:7F:00:01");
    }
    // The ID is derived from the menu, not stored: the third event menu answers 3 for both items.
    if (const int n = eventOfMenu(menu);
        n != 0 && (item == m.event.eventID || item == m.event.libID)) {
        return QByteArray::number(n);
    }
    const auto found = find(menu, item);
    if (found == values_.end()) return std::nullopt;
    return wire(found->second);
}

std::optional<QByteArray> MenuItems::write(int menu, int item, double value) {
    const std::optional<Rule> rule = writableRule(menu, item);
    if (!rule) return std::nullopt;

    double stored = value;
    switch (rule->kind) {
        case Kind::Enumerated:
            // A number outside the enumeration is refused, not moved to a neighbour, and the old
            // value stays.
            if (!rule->values->nameOf(value)) return std::nullopt;
            break;
        case Kind::Time:
            stored = std::clamp(value, 0.0, kMaxTime);
            break;
        case Kind::Period:
            stored = std::clamp(value, 1.0, kMaxTime);
            break;
        case Kind::EventQuantity:
            // Rounded before clamping: 2.5 becomes 3, and 0.4 becomes 0 and then 1.
            stored = std::clamp(std::round(value), 1.0, 99999.0);
            break;
        case Kind::TrainQuantity:
            stored = std::max(std::round(value), 1.0);
            break;
        case Kind::Amplitude: {
            // The mode at the moment of the write picks the limit: 150000 is kept in a voltage
            // mode but becomes 100000 in intCurrent.
            const double limit = inCurrentMode() ? kMaxCurrent : kMaxVoltage;
            stored = std::clamp(value, -limit, limit);
            break;
        }
        case Kind::EventNumber:
            stored = std::clamp(std::round(value), 1.0, double(kEvents));
            break;
        case Kind::Slot:
            // The range reaches down to -1 so that a slot can be emptied again; 25 becomes 20.
            stored = std::clamp(std::round(value), -1.0, double(kEvents));
            break;
        // Leaves before the store, so the item stays at 0 whatever number was sent.
        case Kind::Action:
            // Saving to the front panel's memory has nothing to keep here.
            return wire(0);
    }
    // Finds the entry or the place where its key belongs; inserting there keeps the vector sorted.
    const auto at =
        std::lower_bound(values_.begin(), values_.end(), std::pair{menu, item},
                         [](const auto& entry, const auto& key) { return entry.first < key; });
    if (at != values_.end() && at->first == std::pair{menu, item})
        at->second = stored;
    else
        values_.insert(at, {{menu, item}, stored});
    return wire(stored);
}

MenuItems::Values::const_iterator MenuItems::find(int menu, int item) const {
    const std::pair key{menu, item};
    const auto at =
        std::lower_bound(values_.begin(), values_.end(), key,
                         [](const auto& entry, const auto& k) { return entry.first < k; });
    // lower_bound gives the next larger key when this one is absent, hence the second test.
    return at != values_.end() && at->first == key ? at : values_.end();
}

// Sees the vector only, so items that read() derives, such as an event's ID, give 0 here.
double MenuItems::value(int menu, int item) const {
    const auto found = find(menu, item);
    return found == values_.end() ? 0 : found->second;
}

bool MenuItems::inCurrentMode() const {
    const MenuStructure& m = menuStructure();
    return value(m.orvexMenu.general, m.general.mode) ==
           *m.mode.numberOf(QStringLiteral("intCurrent"));
}

}  // namespace orvex
