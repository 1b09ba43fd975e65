#pragma once

#include <functional>
#include <vector>

namespace orvex {

class Instrument;

// Stops the output of every instrument at once, each stop ahead of what is queued for it, sent
// even where the PINs seem to differ; `outcome` is told of each instrument whether it confirmed
// its stop (false: refused, or cut by a lost link). Returns how many stops were queued.
int stopAll(const std::vector<Instrument*>& instruments,
            const std::function<void(Instrument&, bool stopped)>& outcome = {});

}  // namespace orvex
