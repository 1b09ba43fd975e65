#pragma once

#include <QString>
#include <optional>

#include "core/link/endpoint.h"

namespace orvex {

// The name the application gave the open instrument at this address and port, as it saved it
// ("Orvex Q7 - 1"), so that the tool and scripts log the instrument under the same name.
// Nothing when the application saved none (or the saved file is too large to read quickly).
std::optional<QString> savedInstrumentName(const Endpoint& endpoint);

}  // namespace orvex
