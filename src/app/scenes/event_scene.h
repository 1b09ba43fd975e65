#pragma once

#include "display/frame_clock.h"
#include "display/scene.h"

namespace orvex {

class Banner;
class InstrumentTabBar;
class TopMenuBar;

// Editing one event of the current instrument (its number is `LibID`). For now it names the
// event and shows its settings in the banner, with the top menu bar and the tab bar to move on
// from it.
class EventScene final : public Scene {
public:
    Banner* banner() const { return banner_; }

protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    Banner* banner_ = nullptr;
    TopMenuBar* menuBar_ = nullptr;
    InstrumentTabBar* tabBar_ = nullptr;
    FrameClock::Id frameCallback_ = 0;
};

}  // namespace orvex
