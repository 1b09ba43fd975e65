#pragma once

#include <QString>

#include "display/scene_params.h"

namespace orvex {

class Group;
class SceneManager;
class Stage;

// One screen. The scene manager builds it afresh on each entry and discards it once it has been
// hidden: create() draws into view(), show() and hide() come in two phases each ("will" as the
// change begins, "did" once it is complete), and destroy() runs just before the scene and its
// view go. Per-frame callbacks and timers registered on view() or anything in it go with it.
class Scene {
public:
    enum class Phase { Will, Did };

    Scene() = default;
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const QString& name() const { return name_; }
    Group& view() const { return *view_; }
    SceneManager& manager() const { return *manager_; }
    Stage& stage() const;
    // The parameters the scene was entered with.
    const SceneParams& params() const { return params_; }

protected:
    virtual void create(const SceneParams& params) { Q_UNUSED(params); }
    virtual void show(Phase phase, const SceneParams& params) {
        Q_UNUSED(phase);
        Q_UNUSED(params);
    }
    virtual void hide(Phase phase) { Q_UNUSED(phase); }
    virtual void destroy() {}

private:
    friend class SceneManager;

    QString name_;
    Group* view_ = nullptr;
    SceneManager* manager_ = nullptr;
    SceneParams params_;
};

}  // namespace orvex
