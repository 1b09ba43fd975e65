/*
 * Reads and writes the uniform event and the twenty mixed slots of a train. Values from a record
 * are stored first and then sent from the members, so a missing value sends what the list already
 * holds. Answers come back through listeners that update the same members. These listeners keep a
 * pointer to the list, which must therefore stay in place until the last answer has arrived.
 */
#include "core/model/event_list.h"

#include <algorithm>

#include "core/model/instrument.h"
#include "core/protocol/menu_structure.h"

namespace orvex {

EventList::EventList(BlockOptions blockOptions)
    : parent(blockOptions.parent), options(blockOptions) {
    // The array has no initial values of its own, so each slot is marked empty before anything can
    // read it.
    Mixed.fill(kEmptySlot);
}

Listener EventList::uniformListener() {
    return [this](const ReplyValue& reply) {
        // An answer without a number leaves Uniform as it was.
        if (const double* number = replyNumber(reply)) Uniform = clampUniform(*number);
    };
}

// A read passes true, so an answer without a value empties the slot. A write passes false, so such
// an answer leaves the slot just sent untouched. A value that is not a number changes nothing in
// either case.
Listener EventList::slotListener(int slot, bool emptyWithoutValue) {
    return [this, slot, emptyWithoutValue](const ReplyValue& reply) {
        if (const double* number = replyNumber(reply))
            Mixed[slot] = *number;
        else if (emptyWithoutValue && !hasValue(reply))
            Mixed[slot] = kEmptySlot;
    };
}

void EventList::getUniform() {
    const MenuStructure& map = *options.menuStructure;
    parent->getInfo(map.orvexMenu.uniform, map.uniform.eventNumber, uniformListener());
}

// The instrument holds one of the twenty events; a file's 25 is sent, and compared, as 20.
void EventList::setUniform(const std::optional<EventListRecord>& record) {
    if (record && record->Uniform) Uniform = *record->Uniform;
    // Clamped even when no record is given, since Uniform is a public member and may have been set
    // directly.
    Uniform = clampUniform(Uniform);
    sendUniform();
}

void EventList::sendUniform() {
    const MenuStructure& map = *options.menuStructure;
    parent->setInfo(map.orvexMenu.uniform, map.uniform.eventNumber, Uniform, uniformListener());
}

void EventList::sendSlot(int slot) {
    const MenuStructure& map = *options.menuStructure;
    parent->setInfo(map.orvexMenu.eventlist, map.eventList[slot], Mixed[size_t(slot)],
                    slotListener(slot, false));
}

void EventList::getMixed() {
    for (int slot = 0; slot < 20; ++slot) getSlot(slot);
}

void EventList::getSlot(int slot) {
    const MenuStructure& map = *options.menuStructure;
    parent->getInfo(map.orvexMenu.eventlist, map.eventList[slot], slotListener(slot, true));
}

void EventList::setMixed(const std::optional<EventListRecord>& record) {
    const std::vector<std::optional<double>> given =
        record && record->Mixed ? *record->Mixed : std::vector<std::optional<double>>{};
    for (int slot = 0; slot < 20; ++slot) {
        // A short list or a gap keeps the slot's present value: with three values given, slots 3
        // to 19 are sent as they were.
        if (size_t(slot) < given.size() && given[slot]) Mixed[slot] = *given[slot];
        sendSlot(slot);
    }
}

void EventList::get() {
    getUniform();
    getMixed();
}

void EventList::set(const std::optional<EventListRecord>& record) {
    setUniform(record);
    setMixed(record);
    parent->resumeStatusPoll();
}

}  // namespace orvex
