#pragma once

#include <QString>

#include "display/scene_manager.h"

namespace orvex::sceneNames {

inline const QString splash = "scene_splash";
inline const QString train = "scene_train";
inline const QString event = "scene_event";
inline const QString home = "scene_home";
inline const QString help = "scene_help";
inline const QString keyboard = "scene_keyboard";
inline const QString transition = "scene_transition";
inline const QString inStep = "scene_inStep";
inline const QString envelope = "scene_envelope";

// The working screens, which a start may come back to.
inline bool isWorkingScreen(const QString& name) {
    return name == train || name == event || name == home || name == help;
}

}  // namespace orvex::sceneNames

namespace orvex {

// A screen change with this effect and time and no parameters.
inline SceneOptions sceneChange(const QString& effect, double timeMs) {
    SceneOptions options;
    options.effect = effect;
    options.timeMs = timeMs;
    return options;
}

}  // namespace orvex
