#pragma once

#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

#include "app/app_options.h"
#include "core/files/cloud_store.h"
#include "core/session/start_up.h"

namespace orvex {

class SceneManager;
class Stage;

// The running application: one stage in one window, its scenes, the state store brought up by
// start-up, and the system, key, mouse and resize handlers.
class Application final : public QObject {
    Q_OBJECT

public:
    struct Options {
        AppOptions app;
        QSize windowPixels{1200, 800};  // the window's size, which decides the canvas
        // Instruments for start-up; tests give them scripted links.
        std::function<std::unique_ptr<Instrument>()> makeInstrument;
        // The cloud location's store; Dropbox with the system keychain when empty.
        std::function<std::unique_ptr<CloudStore>()> makeCloudStore;
        bool realTime = true;  // tests step the frame clock by hand
    };

    explicit Application(Options options);
    ~Application() override;

    // Start-up: the state store, the handlers, then the splash screen.
    void start();

    // Saves every instrument, the window's place, the tab and the screen, stops every link and
    // asks the event loop to end: at once, whatever the instruments do. Ctrl+Q, the platform's
    // quit keys and closing the window.
    void quit();

    // The smallest window at which every text stays readable, in logical pixels.
    static constexpr QSize kMinimumWindow{720, 480};

    Stage& stage() const { return *stage_; }
    SceneManager& scenes() const { return *scenes_; }

signals:
    // The first working screen has been written to the screenshot file.
    void screenshotWritten(bool ok);
    // Everything is saved and the links are stopped: the event loop may end.
    void quitRequested();

private:
    void askForConsent(Instrument& asking, std::function<void(bool)> answer);
    // The window's place and size, the tab and the screen of the last run, and saving them.
    void restoreWindow();
    void rememberWindow();
    void installHandlers();
    void registerScenes();
    void watchForScreenshot();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Options options_;
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<SceneManager> scenes_;
    bool quitting_ = false;
};

}  // namespace orvex
