#include "app/scenes/transition_scene.h"

#include "app/scenes/scene_names.h"
#include "core/app/my_data.h"
#include "core/model/instrument_master.h"
#include "display/scene_manager.h"

namespace orvex {

SceneParams TransitionScene::paramsFor(const Instrument* newInstrument, const QString& effect,
                                       double timeMs) {
    return SceneParams(TransitionParams{effect, timeMs, newInstrument});
}

void TransitionScene::show(Phase phase, const SceneParams& params) {
    if (phase != Phase::Did) return;
    const TransitionParams* record = params.get<TransitionParams>();
    const TransitionParams given = record ? *record : TransitionParams{};
    if (given.newInstrument && myData().orvexMaster) {
        myData().orvexMaster->setCurrent(given.newInstrument);
    }
    const QString previous = manager().previousSceneName();
    if (!previous.isEmpty()) manager().gotoScene(previous, sceneChange(given.effect, given.timeMs));
}

}  // namespace orvex
