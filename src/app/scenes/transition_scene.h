#pragma once

#include <QString>

#include "display/scene.h"

namespace orvex {

class Instrument;

// What the transition screen is entered with.
struct TransitionParams {
    QString effect = QStringLiteral("fade");
    double timeMs = 200;
    // Made the registry's current instrument, if it is still open.
    const Instrument* newInstrument = nullptr;
    // Taken out of the registry first, once the screen that showed it is gone.
    const Instrument* removeInstrument = nullptr;
};

// An empty screen that leads straight back to the one before it, which is thereby built anew;
// the tab bar passes the instrument to switch to.
class TransitionScene final : public Scene {
public:
    static SceneParams paramsFor(const Instrument* newInstrument, const QString& effect,
                                 double timeMs, const Instrument* removeInstrument = nullptr);

protected:
    void show(Phase phase, const SceneParams& params) override;
};

}  // namespace orvex
