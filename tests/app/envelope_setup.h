#pragma once

#include <QString>

#include "core/model/envelope.h"
#include "core/model/instrument.h"

namespace orvex::test {

// Event 1 played alone in the internal current mode: a biphasic pulse of 4 mA against an
// envelope of 5 mA, so that one step up breaches it.
inline void playFourMilliampsUnderFive(Instrument& i) {
    i.Config.Mode = QString("intCurrent");
    i.Train.Type = QString("uniform");
    i.Train.Level = 0;
    i.EventList.Uniform = 1;
    i.event(1).Amp1 = 4000;
    i.event(1).Amp2 = -4000;
    EnvelopeRecord envelope;
    envelope.MaxCurrent = 5;
    i.Envelope = envelope;
}

}  // namespace orvex::test
