#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "display/scene.h"
#include "display/snapshot.h"

namespace orvex {

class Group;
class Snapshot;
class Stage;

struct SceneOptions {
    // "fade": the old scene fades out over the first half of the time and the new one fades in
    // over the second; "crossFade": both at once; anything else: a cut.
    QString effect = QStringLiteral("fade");
    double timeMs = 400;
    SceneParams params = {};
    // Overlays only: nothing beneath the overlay takes touches while it is shown.
    bool isModal = true;
};

// Scenes by name: goes from one to the next with an effect, keeps the previous scene's name,
// shows one overlay at a time above the current scene, and takes the back key (released) to
// the previous scene. A change begins at once ("will" phases) and completes on the frame that
// reaches its time ("did" phases, then the old scene is discarded); changes asked for while
// another runs wait for it and follow in the order asked. While a change runs, each scene is
// drawn once into a picture and the pictures fade: neither scene takes touches and nothing is
// painted anew but the pictures. The frame that completes a fade still shows the entering
// picture, now opaque; the live scene takes its place (and touches) on the next frame, so
// its first full paint falls after the fade. The manager must not outlive its stage.
class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    explicit SceneManager(Stage& stage);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void registerScene(const QString& name, Factory factory);
    template <class T>
    void registerScene(const QString& name) {
        registerScene(name, [] { return std::make_unique<T>(); });
    }

    // False for an unknown name or the scene already shown.
    bool gotoScene(const QString& name, SceneOptions options = {});
    // To the previous scene with the default fade; false when there is none.
    bool goBack();
    QString currentSceneName() const;
    QString previousSceneName() const { return previous_; }
    Scene* currentScene() const { return current_.get(); }
    bool isChanging() const { return change_.has_value(); }
    // The change is complete but the entering picture still stands for the live scene, which
    // takes its place on the next frame.
    bool isRevealing() const { return revealing_ != nullptr; }

    bool showOverlay(const QString& name, SceneOptions options = {});
    void hideOverlay(const QString& effect = QStringLiteral("fade"), double timeMs = 400);
    Scene* overlay() const;
    QString overlayName() const;

private:
    enum class Effect { Cut, Fade, CrossFade };
    struct Change {
        std::unique_ptr<Scene> leaving;
        Effect effect = Effect::Cut;
        double start = 0;
        double duration = 0;
        Snapshot* leavingPicture = nullptr;
        Snapshot* enteringPicture = nullptr;
        // The entering picture while it is drawn, and the rows of it drawn so far.
        std::optional<StagePicture> building = std::nullopt;
        int drawnRows = 0;
        int frames = 0;  // frames run since the change began
    };
    struct Overlay {
        enum class State { Showing, Shown, Hiding };
        std::unique_ptr<Scene> scene;
        Group* holder = nullptr;
        State state = State::Showing;
        double start = 0;
        double duration = 0;
        double fromOpacity = 0;
    };

    static Effect effectFor(const SceneOptions& options);
    std::unique_ptr<Scene> build(const QString& name, const SceneOptions& options, Group& layer);
    void onFrame();
    void finishChange();
    void revealCurrent();
    void stepPictures(double enteringOpacity, double leavingOpacity);
    Snapshot* pictureOf(Group& view);
    // Hides view and shows the picture in its place, at its opacity.
    Snapshot* showPicture(Group& view, StagePicture picture);
    void finishOverlay();
    void dropOverlayNow();
    double progress(double start, double duration) const;

    Stage& stage_;
    Group* scenes_ = nullptr;
    Group* overlays_ = nullptr;
    int backKeyHandler_ = 0;
    QHash<QString, Factory> factories_;
    std::unique_ptr<Scene> current_;
    QString previous_;
    std::optional<Change> change_;
    // The entering picture kept over the hidden current scene for the frame after its fade.
    Snapshot* revealing_ = nullptr;
    bool warmingCurrent_ = false;
    std::deque<std::pair<QString, SceneOptions>> pending_;
    std::optional<Overlay> overlay_;
    std::vector<std::unique_ptr<Scene>> retired_;
};

}  // namespace orvex
