#pragma once

#include <functional>
#include <vector>

namespace orvex {

class Instrument;

// Stops the output of every instrument at once, each stop ahead of what is queued for it;
// `answered` is told of each instrument as it answers. Returns how many stops were queued.
int stopAll(const std::vector<Instrument*>& instruments,
            const std::function<void(Instrument&)>& answered = {});

}  // namespace orvex
