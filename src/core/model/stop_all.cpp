#include "core/model/stop_all.h"

#include <memory>

#include "core/model/instrument.h"

namespace orvex {

int stopAll(const std::vector<Instrument*>& instruments,
            const std::function<void(Instrument&, bool stopped)>& outcome) {
    int queued = 0;
    for (Instrument* instrument : instruments) {
        if (!instrument) continue;
        // A stop that could not be queued at all is told at once: it is not one of the round's.
        auto counted = std::make_shared<bool>(false);
        const bool sent = instrument->StopNow([instrument, outcome, counted](bool stopped) {
            if (*counted && outcome) outcome(*instrument, stopped);
        });
        *counted = sent;
        queued += sent ? 1 : 0;
    }
    return queued;
}

}  // namespace orvex
