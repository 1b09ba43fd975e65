#include "app/scenes/transition_scene.h"

#include "app/scenes/scene_names.h"
#include "core/app/my_data.h"
#include "core/model/instrument.h"
#include "display/scene_manager.h"

Q_DECLARE_METATYPE(orvex::Instrument*)

namespace orvex {

SceneParams TransitionScene::paramsFor(Instrument* newInstrument, const QString& effect,
                                       double timeMs) {
    SceneParams params{{"effect", effect}, {"time", timeMs}};
    if (newInstrument) params.insert("newInstrument", QVariant::fromValue(newInstrument));
    return params;
}

void TransitionScene::show(Phase phase, const SceneParams& params) {
    if (phase != Phase::Did) return;
    const QString effect = params.value("effect", "fade").toString();
    const double timeMs = params.value("time", kDefaultTimeMs).toDouble();
    if (params.contains("newInstrument")) {
        if (auto* instrument = params.value("newInstrument").value<Instrument*>()) {
            myData().instrumentSettings.current = instrument;
        }
    }
    const QString previous = manager().previousSceneName();
    if (!previous.isEmpty()) manager().gotoScene(previous, sceneChange(effect, timeMs));
}

}  // namespace orvex
