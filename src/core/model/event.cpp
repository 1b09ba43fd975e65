#include "core/model/event.h"

#include <algorithm>

#include "core/model/instrument.h"
#include "core/model/limits.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

Event::Event(BlockOptions blockOptions)
    : id(blockOptions.id),
      Description(blockOptions.id - 9),
      parent(blockOptions.parent),
      options(blockOptions) {}

bool Event::currentMode() const {
    return parent->Config.isCurrentMode();
}

// `0.0 - x` rather than `-x`: a mirrored zero must not become -0.
void Event::storeDelay(double value) {
    Delay = limits::clampTime(value);
}
void Event::storeQuantity(double value) {
    Quantity = std::clamp(value, 1.0, limits::kMaxEventQuantity);
}
void Event::storePeriod(double value) {
    Period = limits::clampPeriod(value);
    Frequency = 1000000 / Period;
}
void Event::storeDur1(double value) {
    Dur1 = limits::clampTime(value);
    if (isBiphasic()) Dur2 = Dur1;
}
void Event::storeIntr(double value) {
    Intr = limits::clampTime(value);
}
void Event::storeDur2(double value) {
    Dur2 = limits::clampTime(value);
    if (isBiphasic()) Dur2 = Dur1;
}
void Event::storeAmp1(double value) {
    Amp1 = limits::clampAmplitude(value, currentMode());
    if (isBiphasic()) Amp2 = 0.0 - Amp1;
}
void Event::storeAmp2(double value) {
    if (isBiphasic())
        Amp2 = 0.0 - Amp1;
    else
        Amp2 = limits::clampAmplitude(value, currentMode());
}

Listener Event::numberListener(void (Event::*store)(double)) {
    return [this, store](const ReplyValue& reply) {
        if (const double* number = replyNumber(reply)) (this->*store)(*number);
    };
}

Listener Event::typeListener() {
    return [this](const ReplyValue& reply) {
        if (const double* number = replyNumber(reply)) {
            Type = options.menuStructure->eType.nameOf(*number);
        }
    };
}

void Event::get(int item, Listener listener) {
    parent->getInfo(id, item, std::move(listener));
}

// Stores through `store` and sends the clamped value given, which for the mirrored biphasic
// fields is not the value the model ends up holding.
void Event::set(int item, double sent, void (Event::*store)(double)) {
    (this->*store)(sent);
    parent->setInfo(id, item, sent, numberListener(store));
}

void Event::getType() {
    get(options.menuStructure->event.eType, typeListener());
}
void Event::setType(const QString& name) {
    const auto number = options.menuStructure->eType.numberOf(name);
    if (!number) return;
    Type = name;
    parent->setInfo(id, options.menuStructure->event.eType, double(*number), typeListener());
}

void Event::getDelay() {
    get(options.menuStructure->event.delay, numberListener(&Event::storeDelay));
}
void Event::setDelay(double value) {
    set(options.menuStructure->event.delay, limits::clampTime(value), &Event::storeDelay);
}

void Event::getQuantity() {
    get(options.menuStructure->event.quantity, numberListener(&Event::storeQuantity));
}
void Event::setQuantity(double value) {
    set(options.menuStructure->event.quantity, std::clamp(value, 1.0, limits::kMaxEventQuantity),
        &Event::storeQuantity);
}

void Event::getPeriod() {
    get(options.menuStructure->event.period, numberListener(&Event::storePeriod));
}
void Event::setPeriod(double value) {
    set(options.menuStructure->event.period, limits::clampPeriod(value), &Event::storePeriod);
}

void Event::getDur1() {
    get(options.menuStructure->event.dur1, numberListener(&Event::storeDur1));
}
void Event::setDur1(double value) {
    set(options.menuStructure->event.dur1, limits::clampTime(value), &Event::storeDur1);
}

void Event::getAmp1() {
    get(options.menuStructure->event.amp1, numberListener(&Event::storeAmp1));
}
void Event::setAmp1(double value) {
    set(options.menuStructure->event.amp1, limits::clampAmplitude(value, currentMode()),
        &Event::storeAmp1);
}

void Event::getIntr() {
    get(options.menuStructure->event.intr, numberListener(&Event::storeIntr));
}
void Event::setIntr(double value) {
    set(options.menuStructure->event.intr, limits::clampTime(value), &Event::storeIntr);
}

void Event::getDur2() {
    get(options.menuStructure->event.dur2, numberListener(&Event::storeDur2));
}
void Event::setDur2(double value) {
    set(options.menuStructure->event.dur2, limits::clampTime(value), &Event::storeDur2);
}

void Event::getAmp2() {
    get(options.menuStructure->event.amp2, numberListener(&Event::storeAmp2));
}
void Event::setAmp2(double value) {
    set(options.menuStructure->event.amp2, limits::clampAmplitude(value, currentMode()),
        &Event::storeAmp2);
}

void Event::getMenuVals() {
    getType();
    getDelay();
    getDur1();
    getDur2();
    getAmp1();
    getAmp2();
    getIntr();
    getPeriod();
    getQuantity();
}

void Event::setMenuVals(const std::optional<EventRecord>& record) {
    const EventRecord given = record.value_or(EventRecord{});
    // The type goes first so that the biphasic rules apply with the new type.
    setType(given.Type ? *given.Type : Type.value_or(QString()));
    setDelay(given.Delay.value_or(Delay));
    setDur1(given.Dur1.value_or(Dur1));
    setDur2(given.Dur2.value_or(Dur2));
    setAmp1(given.Amp1.value_or(Amp1));
    setAmp2(given.Amp2.value_or(Amp2));
    setIntr(given.Intr.value_or(Intr));
    setPeriod(given.Period.value_or(Period));
    setQuantity(given.Quantity.value_or(Quantity));
    parent->resumeStatusPoll();
}

EventRecord Event::toRecord() const {
    EventRecord record;
    record.Type = Type;
    record.Amp1 = Amp1;
    record.Amp2 = Amp2;
    record.Delay = Delay;
    record.Dur1 = Dur1;
    record.Dur2 = Dur2;
    record.Intr = Intr;
    record.Frequency = Frequency;
    record.Period = Period;
    record.Quantity = Quantity;
    return record;
}

}  // namespace orvex
