#pragma once

#include <QtGlobal>
#include <vector>

#include "core/model/settings_diff.h"

namespace orvex {

// Whether the instrument holds the settings the screen shows, as the last check found.
struct InStep {
    enum class State { Unknown, Checking, InStep, NotInStep };

    State state = State::Unknown;
    std::vector<SettingDifference> differences;  // when not in step
    qint64 checkedAtMs = -1;                     // when the last check ended
    bool afterUpload = false;                    // the last check read back an upload
};

}  // namespace orvex
