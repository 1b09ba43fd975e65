/*
 * Fills an instrument's settings with known stimuli that tests can start from. Each function picks
 * a mode, shapes the train, then points the event list at the events whose pulses it describes.
 * Values are assigned straight to the fields instead of through setters, and fields that a
 * function does not name keep what the instrument held before.
 */
#pragma once

#include "core/model/instrument.h"

namespace orvex::test {

// A uniform current train of three biphasic pulses.
inline void uniformCurrent(Instrument& instrument) {
    instrument.Config.Mode = QString("intCurrent");
    instrument.Config.Auto = QString("none");
    instrument.Config.Trigger = QString("rising");
    instrument.Train.Type = QString("uniform");
    instrument.Train.Delay = 5000;
    instrument.Train.Dur = 50000;
    instrument.Train.Period = 100000;
    instrument.Train.Quantity = 1;
    instrument.Train.OffsetOrHold = QString("hold");
    instrument.Train.Level = 0;
    instrument.EventList.Uniform = 1;
    // The event number has to match EventList.Uniform above, or the train would play an event that
    // is not set here.
    Event& e = instrument.event(1);
    e.Type = QString("biphasic");
    e.Delay = 1000;
    e.Quantity = 3;
    e.Period = 1000;
    e.Dur1 = 200;
    e.Intr = 50;
    e.Amp1 = 1000;
}

// A mixed voltage train with an offset, playing events 2, 1, 2; event 3 is set but unused.
inline void mixedOffset(Instrument& instrument) {
    instrument.Config.Mode = QString("intVolt");
    instrument.Config.Auto = QString("none");
    instrument.Config.Trigger = QString("falling");
    instrument.Train.Type = QString("mixed");
    instrument.Train.Delay = 0;
    instrument.Train.Dur = 20000;
    instrument.Train.Period = 20000;
    instrument.Train.Quantity = 5;
    instrument.Train.OffsetOrHold = QString("offset");
    instrument.Train.Level = 250000;
    // Emptying the whole list first keeps slots filled earlier from playing after the three set
    // below.
    instrument.EventList.Mixed.fill(EventList::kEmptySlot);
    instrument.EventList.Mixed[0] = 2;
    instrument.EventList.Mixed[1] = 1;
    instrument.EventList.Mixed[2] = 2;
    Event& one = instrument.event(1);
    one.Type = QString("monophasic");
    one.Delay = 0;
    one.Quantity = 1;
    one.Period = 2000;
    one.Dur1 = 500;
    one.Amp1 = -2000000;
    Event& two = instrument.event(2);
    two.Type = QString("ramp");
    two.Delay = 100;
    two.Quantity = 2;
    two.Period = 3000;
    two.Dur1 = 1000;
    two.Amp1 = 1000000;
    two.Intr = 500;
    two.Amp2 = 500000;
    two.Dur2 = 250;
    instrument.event(3).Type = QString("asymm");
}

// Five biphasic pulses of 1 ms phases and interval every 2 ms: the second phases do not fit.
inline void cutPulses(Instrument& instrument) {
    instrument.Config.Mode = QString("intVolt");
    instrument.Config.Auto = QString("none");
    instrument.Train.Type = QString("uniform");
    instrument.Train.Delay = 0;
    instrument.Train.Dur = 50000;
    instrument.Train.Period = 250000;
    instrument.Train.Quantity = 1;
    instrument.Train.OffsetOrHold = QString("hold");
    instrument.Train.Level = 0;
    instrument.EventList.Uniform = 2;
    Event& e = instrument.event(2);
    e.Type = QString("biphasic");
    e.Delay = 1000;
    e.Quantity = 5;
    e.Period = 2000;
    // Each pulse needs 1000 + 1000 + 1000 = 3000, but the next begins after 2000, just where the
    // second phase would start.
    e.Dur1 = e.Intr = e.Dur2 = 1000;
    e.Amp1 = 2500000;
    // The second phase has the same size as the first with the opposite sign, as the biphasic type
    // requires.
    e.Amp2 = -2500000;
}

}  // namespace orvex::test
