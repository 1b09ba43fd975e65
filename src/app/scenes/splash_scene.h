#pragma once

#include "display/scene.h"

namespace orvex {

// The logo on white for a moment after start-up, then the working screen shown when the
// application last ended, or the train screen.
class SplashScene final : public Scene {
public:
    static constexpr double kShowMs = 1500;
    static constexpr double kFadeMs = 250;

protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
};

}  // namespace orvex
