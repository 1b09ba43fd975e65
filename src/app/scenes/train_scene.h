#pragma once

#include "display/scene.h"

namespace orvex {

// Where the user puts the stimulus train together: the library of events, the event list and
// the train along the bottom.
class TrainScene final : public Scene {
protected:
    void create(const SceneParams& params) override;
};

}  // namespace orvex
