#include "display/scene_manager.h"

#include <QElapsedTimer>
#include <algorithm>
#include <limits>

#include "display/display_log.h"
#include "display/group.h"
#include "display/rect.h"
#include "display/snapshot.h"
#include "display/stage.h"

namespace orvex {

namespace {

// What drawing ahead may take of a frame: the entering scene's paint pictures and its picture
// while it fades in, the live scene's after a change. The frame that must show a picture takes
// whatever is left at once.
constexpr qint64 kFrameBudgetNs = 1'500'000;
constexpr qint64 kNoBudget = std::numeric_limits<qint64>::max();
// Device pixel rows of a picture drawn at a time.
constexpr int kBandRows = 160;

}  // namespace

SceneManager::SceneManager(Stage& stage) : stage_(stage) {
    scenes_ = stage.root().add<Group>();
    overlays_ = stage.root().add<Group>();
    scenes_->onEveryFrame([this] { onFrame(); });
    backKeyHandler_ = stage.addKeyHandler([this](const KeyEvent& event) {
        if (event.keyName == "back" && event.phase == KeyPhase::Up) goBack();
        return false;
    });
}

SceneManager::~SceneManager() {
    stage_.removeKeyHandler(backKeyHandler_);
    if (overlay_) overlay_->scene->destroy();
    if (change_ && change_->leaving) change_->leaving->destroy();
    if (current_) current_->destroy();
    overlay_.reset();
    change_.reset();
    current_.reset();
    retired_.clear();
    overlays_->removeSelf();
    scenes_->removeSelf();
}

void SceneManager::registerScene(const QString& name, Factory factory) {
    factories_.insert(name, std::move(factory));
}

QString SceneManager::currentSceneName() const {
    return current_ ? current_->name() : QString();
}

Scene* SceneManager::overlay() const {
    return overlay_ ? overlay_->scene.get() : nullptr;
}

QString SceneManager::overlayName() const {
    return overlay_ ? overlay_->scene->name() : QString();
}

SceneManager::Effect SceneManager::effectFor(const SceneOptions& options) {
    if (options.timeMs <= 0) return Effect::Cut;
    if (options.effect == "fade") return Effect::Fade;
    if (options.effect == "crossFade") return Effect::CrossFade;
    return Effect::Cut;
}

double SceneManager::progress(double start, double duration) const {
    return FrameClock::progress(stage_.clock().now() - start, duration);
}

std::unique_ptr<Scene> SceneManager::build(const QString& name, const SceneOptions& options,
                                           Group& layer) {
    std::unique_ptr<Scene> scene = factories_.value(name)();
    scene->name_ = name;
    scene->manager_ = this;
    scene->params_ = options.params;
    scene->view_ = layer.add<Group>();
    return scene;
}

bool SceneManager::gotoScene(const QString& name, SceneOptions options) {
    if (!factories_.contains(name)) {
        qCWarning(lcDisplay) << "no scene named" << name;
        return false;
    }
    if (change_) {
        pending_.emplace_back(name, std::move(options));
        return true;
    }
    if (current_ && current_->name() == name) return false;
    dropOverlayNow();

    const Effect effect = effectFor(options);
    std::unique_ptr<Scene> entering = build(name, options, *scenes_);
    if (effect != Effect::Cut) entering->view().setOpacity(0);
    if (current_) previous_ = current_->name();
    change_ = Change{std::move(current_), effect, stage_.clock().now(),
                     effect == Effect::Cut ? 0 : options.timeMs};
    current_ = std::move(entering);

    current_->create(options.params);
    if (effect != Effect::Cut) {
        // The leaving scene is pictured as it stands, before its hide work takes anything off.
        if (change_->leaving) change_->leavingPicture = pictureOf(change_->leaving->view());
        current_->view().setVisible(false);
    }
    if (change_->leaving) {
        change_->leaving->view().setTouchEnabled(false);
        change_->leaving->hide(Scene::Phase::Will);
    }
    current_->show(Scene::Phase::Will, options.params);
    return true;
}

bool SceneManager::goBack() {
    if (previous_.isEmpty()) return false;
    return gotoScene(previous_);
}

bool SceneManager::showOverlay(const QString& name, SceneOptions options) {
    if (!factories_.contains(name)) {
        qCWarning(lcDisplay) << "no scene named" << name;
        return false;
    }
    dropOverlayNow();
    Group* holder = overlays_->add<Group>();
    if (options.isModal) {
        auto* blocker = holder->add<Rect>(stage_.contentWidth() / 2, stage_.contentHeight() / 2,
                                          stage_.contentWidth(), stage_.contentHeight());
        blocker->setFill(Paint::none());
        blocker->setHitWhenTransparent(true);
        blocker->addTouchListener([](const TouchEvent&) { return true; });
        blocker->addTapListener([](const TapEvent&) { return true; });
    }
    const Effect effect = effectFor(options);
    Overlay shown;
    shown.scene = build(name, options, *holder);
    shown.holder = holder;
    shown.start = stage_.clock().now();
    shown.duration = effect == Effect::Cut ? 0 : options.timeMs;
    if (effect != Effect::Cut) holder->setOpacity(0);
    overlay_ = std::move(shown);

    Scene& scene = *overlay_->scene;
    scene.create(options.params);
    scene.show(Scene::Phase::Will, options.params);
    return true;
}

void SceneManager::hideOverlay(const QString& effect, double timeMs) {
    if (!overlay_ || overlay_->state == Overlay::State::Hiding) return;
    SceneOptions options;
    options.effect = effect;
    options.timeMs = timeMs;
    overlay_->state = Overlay::State::Hiding;
    overlay_->start = stage_.clock().now();
    overlay_->duration = effectFor(options) == Effect::Cut ? 0 : timeMs;
    overlay_->fromOpacity = overlay_->holder->opacity();
    overlay_->holder->setTouchEnabled(false);
    overlay_->scene->hide(Scene::Phase::Will);
}

void SceneManager::onFrame() {
    retired_.clear();
    revealCurrent();
    // After a change the live scene's paint pictures are made ahead too, for the next change
    // and for what its frames repaint.
    if (warmingCurrent_ && !change_ && current_ &&
        stage_.warmPaintCaches(current_->view(), kFrameBudgetNs))
        warmingCurrent_ = false;
    if (change_) {
        const double p = progress(change_->start, change_->duration);
        Group& entering = current_->view();
        Group* leaving = change_->leaving ? &change_->leaving->view() : nullptr;
        double in = 1;
        double out = 0;
        switch (change_->effect) {
            case Effect::Fade:
                out = p < 0.5 ? 1 - 2 * p : 0;
                in = p < 0.5 ? 0 : (p >= 1 ? 1 : 2 * p - 1);
                break;
            case Effect::CrossFade:
                out = 1 - p;
                in = p;
                break;
            case Effect::Cut:
                break;
        }
        if (leaving) leaving->setOpacity(out);
        entering.setOpacity(in);
        if (p >= 1) {
            finishChange();
        } else {
            stepPictures(in, out);
        }
    }
    if (overlay_ && overlay_->state != Overlay::State::Shown) {
        const double p = progress(overlay_->start, overlay_->duration);
        if (overlay_->state == Overlay::State::Showing) {
            overlay_->holder->setOpacity(p);
            if (p >= 1) {
                overlay_->state = Overlay::State::Shown;
                overlay_->scene->show(Scene::Phase::Did, overlay_->scene->params());
            }
        } else {
            overlay_->holder->setOpacity(p >= 1 ? 0 : overlay_->fromOpacity * (1 - p));
            if (p >= 1) finishOverlay();
        }
    }
}

Snapshot* SceneManager::pictureOf(Group& view) {
    return showPicture(view, stage_.renderAlone(view));
}

Snapshot* SceneManager::showPicture(Group& view, StagePicture image) {
    view.setVisible(false);
    auto* picture = scenes_->add<Snapshot>(std::move(image),
                                           QSizeF(stage_.contentWidth(), stage_.contentHeight()));
    picture->setOpacity(view.opacity());
    return picture;
}

void SceneManager::stepPictures(double enteringOpacity, double leavingOpacity) {
    Change& change = *change_;
    if (change.leavingPicture) change.leavingPicture->setOpacity(leavingOpacity);
    // The entering scene is pictured once it has run a frame of its own, for when it first
    // shows. Until then it is drawn ahead a little every frame: first the paint pictures of what
    // it holds, so that neither its picture nor its first live paint after the change draws it
    // all from scratch, then its picture band by band.
    if (!change.enteringPicture && change.frames > 0) {
        const bool showing = enteringOpacity > 0;
        const qint64 budget = showing ? kNoBudget : kFrameBudgetNs;
        QElapsedTimer clock;
        clock.start();
        Group& view = current_->view();
        if (stage_.warmPaintCaches(view, budget)) {
            if (!change.building) change.building = stage_.blankPicture();
            const int rows = change.building->image.height();
            while (change.drawnRows < rows && clock.nsecsElapsed() < budget) {
                const int next = std::min(rows, change.drawnRows + kBandRows);
                stage_.drawInto(*change.building, view, change.drawnRows, next);
                change.drawnRows = next;
            }
        }
        if (showing) {
            change.enteringPicture = showPicture(view, std::move(*change.building));
            change.building.reset();
        }
    }
    if (change.enteringPicture) change.enteringPicture->setOpacity(enteringOpacity);
    ++change.frames;
}

void SceneManager::finishChange() {
    Change done = std::move(*change_);
    change_.reset();
    if (done.leavingPicture) done.leavingPicture->removeSelf();
    current_->view().setOpacity(1);
    if (done.enteringPicture) {
        done.enteringPicture->setOpacity(1);
        revealing_ = done.enteringPicture;
    } else {
        current_->view().setVisible(true);
    }
    if (done.leaving) {
        done.leaving->hide(Scene::Phase::Did);
        done.leaving->destroy();
        done.leaving->view().removeSelf();
        done.leaving.reset();
    }
    current_->show(Scene::Phase::Did, current_->params());
    warmingCurrent_ = true;
    // Waiting changes follow in order; one that asks for the scene already shown is dropped.
    while (!pending_.empty() && !change_) {
        auto [name, options] = std::move(pending_.front());
        pending_.pop_front();
        gotoScene(name, std::move(options));
    }
}

void SceneManager::revealCurrent() {
    if (!revealing_) return;
    revealing_->removeSelf();
    revealing_ = nullptr;
    // A change that followed at once pictured this scene as its leaving one and keeps it hidden.
    if (!change_) current_->view().setVisible(true);
}

void SceneManager::finishOverlay() {
    Overlay done = std::move(*overlay_);
    overlay_.reset();
    done.scene->hide(Scene::Phase::Did);
    done.scene->destroy();
    done.holder->removeSelf();
    retired_.push_back(std::move(done.scene));
}

// An overlay still shown when the scene changes (or another overlay comes) goes at once. The
// call may come from the overlay's own code, so the scene object itself is kept until the
// next frame.
void SceneManager::dropOverlayNow() {
    if (!overlay_) return;
    if (overlay_->state != Overlay::State::Hiding) {
        overlay_->state = Overlay::State::Hiding;
        overlay_->scene->hide(Scene::Phase::Will);
    }
    finishOverlay();
}

}  // namespace orvex
