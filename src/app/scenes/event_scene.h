#pragma once

#include "display/frame_clock.h"
#include "display/scene.h"

namespace orvex {

class InstrumentTabBar;
class TopMenuBar;

// Editing one event of the current instrument (its number is `LibID`). For now it names the
// event, with the top menu bar and the tab bar to move on from it.
class EventScene final : public Scene {
protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    TopMenuBar* menuBar_ = nullptr;
    InstrumentTabBar* tabBar_ = nullptr;
    FrameClock::Id frameCallback_ = 0;
};

}  // namespace orvex
