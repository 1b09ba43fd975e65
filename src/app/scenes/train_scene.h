#pragma once

#include <QCoreApplication>

#include "display/frame_clock.h"
#include "display/scene.h"

namespace orvex {

class Banner;
class InstrumentTabBar;
class Instrument;
class PulseGlyph;
class TopMenuBar;
class TrainTiles;

// Where the user puts the stimulus train together: the library of events, the event list and
// the train along the bottom. Every change made here is sent on the next frame: the output is
// stopped, the train, configuration and event list go out, and the output starts again.
class TrainScene final : public Scene {
    Q_DECLARE_TR_FUNCTIONS(TrainScene)

public:
    // Null until built.
    TrainTiles* tiles() const { return tiles_; }
    PulseGlyph* trainGlyph() const { return trainGlyph_; }
    Banner* banner() const { return banner_; }

protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    void drawTrainGlyph();
    void onFrame();

    Instrument* instrument_ = nullptr;
    Banner* banner_ = nullptr;
    TopMenuBar* menuBar_ = nullptr;
    InstrumentTabBar* tabBar_ = nullptr;
    TrainTiles* tiles_ = nullptr;
    PulseGlyph* trainGlyph_ = nullptr;
    FrameClock::Id frameCallback_ = 0;
};

}  // namespace orvex
