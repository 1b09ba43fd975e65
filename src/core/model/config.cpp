#include "core/model/config.h"

#include "core/model/instrument.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

Config::Config(BlockOptions blockOptions) : parent(blockOptions.parent), options(blockOptions) {}

Config::Field Config::field(std::optional<QString> Config::*member) const {
    const MenuStructure& map = *options.menuStructure;
    const int general = map.orvexMenu.general;
    const int config = map.orvexMenu.config;
    if (member == &Config::Mode) return {member, &map.mode, general, map.general.mode};
    if (member == &Config::Monitor) return {member, &map.monitor, general, map.general.monitor};
    if (member == &Config::Trigger) return {member, &map.trigger, general, map.general.trigger};
    if (member == &Config::Auto) return {member, &map.autoMode, general, map.general.autoMode};
    if (member == &Config::Output) return {member, &map.output, general, map.general.output};
    if (member == &Config::Sync1) return {member, &map.sync, config, map.config.sync1};
    if (member == &Config::Sync2) return {member, &map.sync, config, map.config.sync2};
    return {member, &map.periodOrFreq, config, map.config.periodOrFreq};
}

Listener Config::storeInto(std::optional<QString> Config::*member) {
    const Enumeration* values = field(member).values;
    return [this, member, values](const ReplyValue& reply) {
        if (const double* number = replyNumber(reply)) this->*member = values->nameOf(*number);
    };
}

void Config::get(std::optional<QString> Config::*member) {
    const Field f = field(member);
    parent->getInfo(f.menu, f.item, storeInto(member));
}

void Config::set(std::optional<QString> Config::*member, const QString& name) {
    const Field f = field(member);
    const auto number = f.values->numberOf(name);
    // A name outside the enumeration would leave the model showing what the instrument never
    // received, so it changes nothing.
    if (!number) return;
    this->*member = name;
    parent->setInfo(f.menu, f.item, double(*number), storeInto(member));
}

void Config::getMode() {
    get(&Config::Mode);
}
void Config::setMode(const QString& name) {
    set(&Config::Mode, name);
}
void Config::getMonitor() {
    get(&Config::Monitor);
}
void Config::setMonitor(const QString& name) {
    set(&Config::Monitor, name);
}
void Config::getTrigger() {
    get(&Config::Trigger);
}
void Config::setTrigger(const QString& name) {
    set(&Config::Trigger, name);
}
void Config::getAuto() {
    get(&Config::Auto);
}
void Config::setAuto(const QString& name) {
    set(&Config::Auto, name);
}
void Config::getOutput() {
    get(&Config::Output);
}
void Config::setOutput(const QString& name) {
    set(&Config::Output, name);
}
void Config::getSync1() {
    get(&Config::Sync1);
}
void Config::setSync1(const QString& name) {
    set(&Config::Sync1, name);
}
void Config::getSync2() {
    get(&Config::Sync2);
}
void Config::setSync2(const QString& name) {
    set(&Config::Sync2, name);
}

void Config::getPeriodOrFreq() {
    const MenuStructure& map = *options.menuStructure;
    parent->getInfo(map.orvexMenu.config, map.config.periodOrFreq,
                    [this, &map](const ReplyValue& reply) {
                        const double* number = replyNumber(reply);
                        if (number && map.periodOrFreq.nameOf(*number) == "frequency") {
                            PeriodOrFreq = QString("frequency");
                            setPeriodOrFreq();
                        }
                    });
}

void Config::setPeriodOrFreq(const QString&) {
    const MenuStructure& map = *options.menuStructure;
    parent->setInfo(map.orvexMenu.config, map.config.periodOrFreq,
                    double(*map.periodOrFreq.numberOf("period")), nullptr);
}

void Config::getMenuVals() {
    getMode();
    getTrigger();
    getAuto();
    getMonitor();
    getSync1();
    getSync2();
    getOutput();
    getPeriodOrFreq();
}

void Config::setMenuVals(const std::optional<ConfigRecord>& record) {
    const ConfigRecord given = record.value_or(ConfigRecord{});
    auto value = [](const std::optional<QString>& fromRecord, const std::optional<QString>& own) {
        return fromRecord ? *fromRecord : own.value_or(QString());
    };
    setMode(value(given.Mode, Mode));
    setTrigger(value(given.Trigger, Trigger));
    setAuto(value(given.Auto, Auto));
    setMonitor(value(given.Monitor, Monitor));
    setSync1(value(given.Sync1, Sync1));
    setSync2(value(given.Sync2, Sync2));
    setOutput(value(given.Output, Output));
    setPeriodOrFreq(value(given.PeriodOrFreq, PeriodOrFreq));
    parent->resumeStatusPoll();
}

}  // namespace orvex
