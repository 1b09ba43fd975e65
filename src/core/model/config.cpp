/*
 * Describes the general settings in one static table and routes reads and writes through it. The
 * short get and set methods pass a text key to the table, while getMenuVals and setMenuVals hand
 * it the whole block. The period or frequency choice is the exception: its table entry calls back
 * into two methods here that talk to the parent instrument directly, so parent and the menu map in
 * the options must be set before they run.
 */
#include "core/model/config.h"

#include "core/model/instrument.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

Config::Config(BlockOptions blockOptions) : parent(blockOptions.parent), options(blockOptions) {}

// PeriodOrFreq is the screens' choice: the instrument is always put back to periods, so it is
// not compared. Revision and DurOrCount are never sent and only travel in records.
const FieldTable<Config, ConfigRecord>& Config::fields() {
    using K = SettingKind;
    using R = ConfigRecord;
    // Built once, on first use, and shared by all Config objects. Entries therefore hold member
    // pointers, and the block to work on is passed in with each call.
    static const FieldTable<Config, ConfigRecord> table = [] {
        const MenuStructure& m = menuStructure();
        const int general = m.orvexMenu.general;
        const int config = m.orvexMenu.config;
        const auto named = [](const char* key, const char* label,
                              std::optional<QString> Config::*member,
                              std::optional<QString> ConfigRecord::*recordMember, int menu,
                              int item, const Enumeration& values) {
            // The entry stores the address of the enumeration, not a copy, so the menu map has to
            // live as long as this static table.
            return SettingField<Config, ConfigRecord>{.key = key,
                                                      .label = label,
                                                      .kind = K::Enumeration,
                                                      .member = member,
                                                      .recordMember = recordMember,
                                                      .menu = menu,
                                                      .item = item,
                                                      .values = &values};
        };
        auto periodOrFreq = named("PeriodOrFreq", "Per/Freq", &Config::PeriodOrFreq,
                                  &R::PeriodOrFreq, config, m.config.periodOrFreq, m.periodOrFreq);
        // These hooks lead to the methods that keep the screens' choice apart from what the
        // instrument is told.
        periodOrFreq.customGet = [](Config& c) { c.getPeriodOrFreq(); };
        periodOrFreq.customSet = [](Config& c) { c.setPeriodOrFreq(); };
        periodOrFreq.compared = false;
        // An entry's position is also its bit in the 32-bit marks that sendMarked walks: Mode is
        // bit 0, Trigger bit 1. Moving an entry changes its bit, and the table cannot grow past 32
        // entries without widening the marks.
        return FieldTable<Config, ConfigRecord>({
            named("Mode", "Mode", &Config::Mode, &R::Mode, general, m.general.mode, m.mode),
            named("Trigger", "Trigger", &Config::Trigger, &R::Trigger, general, m.general.trigger,
                  m.trigger),
            named("Auto", "Auto", &Config::Auto, &R::Auto, general, m.general.autoMode, m.autoMode),
            named("Monitor", "Monitor", &Config::Monitor, &R::Monitor, general, m.general.monitor,
                  m.monitor),
            named("Sync1", "Sync 1", &Config::Sync1, &R::Sync1, config, m.config.sync1, m.sync),
            named("Sync2", "Sync 2", &Config::Sync2, &R::Sync2, config, m.config.sync2, m.sync),
            named("Output", "Output", &Config::Output, &R::Output, general, m.general.output,
                  m.output),
            periodOrFreq,
            {.key = "Revision",
             .kind = K::Text,
             .member = &Config::Revision,
             .recordMember = &R::Revision,
             .compared = false},
            {.key = "DurOrCount",
             .kind = K::Text,
             .member = &Config::DurOrCount,
             .recordMember = &R::DurOrCount,
             .compared = false},
        });
    }();
    return table;
}

// The key here and in the methods below must match a key in the table exactly; renaming one means
// renaming both.
void Config::getMode() {
    fields().get(*this, "Mode");
}
void Config::setMode(const QString& name) {
    fields().set(*this, "Mode", name);
}
void Config::getMonitor() {
    fields().get(*this, "Monitor");
}
void Config::setMonitor(const QString& name) {
    fields().set(*this, "Monitor", name);
}
void Config::getTrigger() {
    fields().get(*this, "Trigger");
}
void Config::setAuto(const QString& name) {
    fields().set(*this, "Auto", name);
}
void Config::setOutput(const QString& name) {
    fields().set(*this, "Output", name);
}
void Config::setSync2(const QString& name) {
    fields().set(*this, "Sync2", name);
}

void Config::getPeriodOrFreq() {
    const MenuStructure& map = *options.menuStructure;
    // The handler captures this, so the block must still exist when the reply arrives. The
    // captured map refers to the structure behind the options, not to a local object, and stays
    // usable after this method returns.
    parent->getInfo(map.orvexMenu.config, map.config.periodOrFreq,
                    [this, &map](const ReplyValue& reply) {
                        const double* number = replyNumber(reply);
                        // Only a reply meaning "frequency" has an effect: the model records that
                        // choice, then the instrument is written back to "period". With a reply
                        // that holds no number, or another value, the model keeps what it had.
                        if (number && map.periodOrFreq.nameOf(*number) == "frequency") {
                            PeriodOrFreq = QString("frequency");
                            setPeriodOrFreq();
                        }
                    });
}

void Config::setPeriodOrFreq() {
    const MenuStructure& map = *options.menuStructure;
    // The looked-up number is dereferenced directly, so the enumeration must contain "period".
    // PeriodOrFreq itself is not touched, which lets the screens go on showing frequencies.
    parent->setInfo(map.orvexMenu.config, map.config.periodOrFreq,
                    double(*map.periodOrFreq.numberOf("period")), nullptr);
}

void Config::getMenuVals() {
    fields().getAll(*this);
}

void Config::setMenuVals(const std::optional<ConfigRecord>& record) {
    // Without a record, a default-constructed one is applied. The status poll is resumed only
    // after setAll has returned.
    fields().setAll(*this, record.value_or(ConfigRecord{}));
    parent->resumeStatusPoll();
}

}  // namespace orvex
