#pragma once

#include "display/scene.h"

namespace orvex {

// Editing one event of the current instrument (its number is `LibID`).
class EventScene final : public Scene {
protected:
    void create(const SceneParams& params) override;
};

}  // namespace orvex
