/*
 * Carries out a change of instrument between two screens, then goes back to the scene before. The
 * old instrument is removed, the new one made current and the active tab set before the return, so
 * the screen that follows is built from the final state.
 */
#include "app/scenes/transition_scene.h"

#include "app/app_data.h"
#include "app/scenes/scene_names.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/scene_manager.h"

namespace orvex {

SceneParams TransitionScene::paramsFor(const Instrument* newInstrument, const QString& effect,
                                       double timeMs, const Instrument* removeInstrument) {
    return SceneParams(TransitionParams{effect, timeMs, newInstrument, removeInstrument});
}

void TransitionScene::show(Phase phase, const SceneParams& params) {
    if (phase != Phase::Did) return;
    const TransitionParams* record = params.get<TransitionParams>();
    // Without parameters the defaults hold: a fade of 200 ms and no change of instrument.
    const TransitionParams given = record ? *record : TransitionParams{};
    if (InstrumentMaster* master = myData().orvexMaster.get()) {
        // No screen shows the removed instrument any more: the one that did is gone.
        auto& open = master->active;
        for (size_t i = 0; given.removeInstrument && i < open.size(); ++i) {
            // The last open instrument is never removed. The loop stops after a removal, as the
            // indices behind it have shifted.
            if (open[i].get() == given.removeInstrument && open.size() > 1) {
                master->removeActive(i);
                break;
            }
        }
        if (given.newInstrument) master->setCurrent(given.newInstrument);
        // The highlighted tab is the instrument shown, whatever was asked on the way.
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i].get() == &master->current()) appData().screens.activeTab = int(i) + 1;
        }
    }
    const QString previous = manager().previousSceneName();
    if (!previous.isEmpty()) manager().gotoScene(previous, sceneChange(given.effect, given.timeMs));
}

}  // namespace orvex
