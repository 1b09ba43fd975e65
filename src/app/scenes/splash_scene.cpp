/*
 * Draws the logo on a white ground and, once fully shown, starts a timer that fades to the next
 * screen.
 */
#include "app/scenes/splash_scene.h"

#include "app/app_data.h"
#include "app/scenes/scene_names.h"
#include "app/ui/background.h"
#include "core/session/my_data.h"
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
    const std::optional<QString>& last = myData().settings.lastScreen;
    // A stored name counts only if it is a working screen: "scene_keyboard", an unknown name or
    // none at all leads to the train screen.
    const QString next = last && sceneNames::isWorkingScreen(*last) ? *last : sceneNames::train;
    view().after(kShowMs,
                 [this, next] { manager().gotoScene(next, sceneChange("fade", kFadeMs)); });
}

}  // namespace orvex
