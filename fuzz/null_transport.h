/*
 * Supplies the fuzz entries with an Instrument whose transport is an UnlinkedTransport, moved in
 * through the options before construction.
 */
#pragma once

#include <memory>

#include "core/link/unlinked_transport.h"
#include "core/model/instrument.h"

namespace orvex::fuzz {

// Fuzzed instruments stay offline.
inline std::unique_ptr<Instrument> offlineInstrument() {
    Instrument::Options options;
    options.transport = std::make_unique<UnlinkedTransport>();
    return std::make_unique<Instrument>(std::move(options));
}

}  // namespace orvex::fuzz
