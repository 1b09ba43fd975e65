#include "core/model/stop_all.h"

#include "core/model/instrument.h"

namespace orvex {

int stopAll(const std::vector<Instrument*>& instruments,
            const std::function<void(Instrument&)>& answered) {
    int queued = 0;
    for (Instrument* instrument : instruments) {
        if (!instrument) continue;
        const bool sent = instrument->StopNow([instrument, answered] {
            if (answered) answered(*instrument);
        });
        queued += sent ? 1 : 0;
    }
    return queued;
}

}  // namespace orvex
