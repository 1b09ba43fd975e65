#include "app/scenes/splash_scene.h"

#include "app/app_data.h"
#include "app/scenes/scene_names.h"
#include "app/ui/background.h"
#include "display/group.h"
#include "display/scene_manager.h"

namespace orvex {

void SplashScene::create(const SceneParams&) {
    const AppData& data = appData();
    drawWhiteBackground(view());
    const double w = 0.4 * data.contentW;
    drawBackground(
        view(),
        {.x = data.screenW / 2, .y = data.screenH / 2, .w = w, .h = kLogoAspect * w, .alpha = 1});
}

void SplashScene::show(Phase phase, const SceneParams&) {
    if (phase != Phase::Did) return;
    view().after(kShowMs,
                 [this] { manager().gotoScene(sceneNames::train, sceneChange("fade", kFadeMs)); });
}

}  // namespace orvex
