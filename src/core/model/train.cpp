#include "core/model/train.h"

#include <algorithm>

#include "core/model/instrument.h"
#include "core/model/limits.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

Train::Train(BlockOptions blockOptions) : parent(blockOptions.parent), options(blockOptions) {}

int Train::menu() const {
    return options.menuStructure->orvexMenu.train;
}

Listener Train::numberListener(void (Train::*store)(double)) {
    return [this, store](const ReplyValue& reply) {
        if (const double* number = replyNumber(reply)) (this->*store)(*number);
    };
}

Listener Train::nameListener(std::optional<QString> Train::*member, const Enumeration& values) {
    return [this, member, &values](const ReplyValue& reply) {
        if (const double* number = replyNumber(reply)) this->*member = values.nameOf(*number);
    };
}

void Train::storeDelay(double value) {
    Delay = limits::clampTime(value);
}
void Train::storeDur(double value) {
    Dur = limits::clampTime(value);
}
void Train::storePeriod(double value) {
    Period = limits::clampPeriod(value);
    Frequency = 1000000 / Period;
}
void Train::storeQuantity(double value) {
    Quantity = std::max(value, 1.0);
}
void Train::storeLevel(double value) {
    Level = limits::clampAmplitude(value, parent->Config.isCurrentMode());
}

void Train::getType() {
    parent->getInfo(menu(), options.menuStructure->train.trainType,
                    nameListener(&Train::Type, options.menuStructure->tType));
}

void Train::setType(const QString& name) {
    const auto number = options.menuStructure->tType.numberOf(name);
    if (!number) return;
    Type = name;
    parent->setInfo(menu(), options.menuStructure->train.trainType, double(*number),
                    nameListener(&Train::Type, options.menuStructure->tType));
}

void Train::getOffsetOrHold() {
    parent->getInfo(menu(), options.menuStructure->train.offsetOrHold,
                    nameListener(&Train::OffsetOrHold, options.menuStructure->offsetOrHold));
}

void Train::setOffsetOrHold(const QString& name) {
    const auto number = options.menuStructure->offsetOrHold.numberOf(name);
    if (!number) return;
    OffsetOrHold = name;
    parent->setInfo(menu(), options.menuStructure->train.offsetOrHold, double(*number),
                    nameListener(&Train::OffsetOrHold, options.menuStructure->offsetOrHold));
}

void Train::getDelay() {
    parent->getInfo(menu(), options.menuStructure->train.delay, numberListener(&Train::storeDelay));
}
void Train::setDelay(double value) {
    storeDelay(value);
    parent->setInfo(menu(), options.menuStructure->train.delay, Delay,
                    numberListener(&Train::storeDelay));
}

void Train::getDur() {
    parent->getInfo(menu(), options.menuStructure->train.duration,
                    numberListener(&Train::storeDur));
}
void Train::setDur(double value) {
    storeDur(value);
    parent->setInfo(menu(), options.menuStructure->train.duration, Dur,
                    numberListener(&Train::storeDur));
}

void Train::getPeriod() {
    parent->getInfo(menu(), options.menuStructure->train.period,
                    numberListener(&Train::storePeriod));
}
void Train::setPeriod(double value) {
    storePeriod(value);
    parent->setInfo(menu(), options.menuStructure->train.period, Period,
                    numberListener(&Train::storePeriod));
}

void Train::getQuantity() {
    parent->getInfo(menu(), options.menuStructure->train.quantity,
                    numberListener(&Train::storeQuantity));
}
void Train::setQuantity(double value) {
    storeQuantity(value);
    parent->setInfo(menu(), options.menuStructure->train.quantity, Quantity,
                    numberListener(&Train::storeQuantity));
}

void Train::getLevel() {
    parent->getInfo(menu(), options.menuStructure->train.level, numberListener(&Train::storeLevel));
}
void Train::setLevel(double value) {
    storeLevel(value);
    parent->setInfo(menu(), options.menuStructure->train.level, Level,
                    numberListener(&Train::storeLevel));
}

void Train::getMenuVals() {
    getType();
    getDelay();
    getDur();
    getPeriod();
    getQuantity();
    getLevel();
    getOffsetOrHold();
}

void Train::setMenuVals(const std::optional<TrainRecord>& record) {
    const TrainRecord given = record.value_or(TrainRecord{});
    parent->pauseStatusPoll();
    setType(given.Type ? *given.Type : Type.value_or(QString()));
    setDelay(given.Delay.value_or(Delay));
    setDur(given.Dur.value_or(Dur));
    setPeriod(given.Period.value_or(Period));
    setQuantity(given.Quantity.value_or(Quantity));
    setLevel(given.Level.value_or(Level));
    setOffsetOrHold(given.OffsetOrHold ? *given.OffsetOrHold : OffsetOrHold.value_or(QString()));
    parent->resumeStatusPoll();
}

}  // namespace orvex
