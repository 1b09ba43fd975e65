#pragma once

#include <string>

namespace orvex::script {

// The model's names in Python's spelling: "OffsetOrHold" is offset_or_hold, "LibID" lib_id.
std::string snakeCase(const char* name);

}  // namespace orvex::script
