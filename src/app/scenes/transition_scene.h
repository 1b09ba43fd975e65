#pragma once

#include "display/scene.h"

namespace orvex {

class Instrument;

// An empty screen that leads straight back to the one before it, which is thereby built anew;
// the tab bar passes the instrument to switch to.
class TransitionScene final : public Scene {
public:
    static constexpr double kDefaultTimeMs = 200;

    // The parameter that carries the instrument to make current.
    static SceneParams paramsFor(Instrument* newInstrument, const QString& effect, double timeMs);

protected:
    void show(Phase phase, const SceneParams& params) override;
};

}  // namespace orvex
