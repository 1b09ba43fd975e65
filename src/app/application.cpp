#include "app/application.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QUrl>
#include <utility>

#include "app/app_data.h"
#include "app/browser/storage_locations.h"
#include "app/layout_metrics.h"
#include "app/scenes/envelope_scene.h"
#include "app/scenes/event_scene.h"
#include "app/scenes/help_scene.h"
#include "app/scenes/home_scene.h"
#include "app/scenes/in_step_scene.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app/scenes/splash_scene.h"
#include "app/scenes/train_scene.h"
#include "app/scenes/transition_scene.h"
#include "core/files/export_functions.h"
#include "core/files/lab_envelope.h"
#include "core/files/settings_file.h"
#include "core/files/user_settings.h"
#include "core/model/dangerous_output.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/canvas.h"
#include "display/color.h"
#include "display/group.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "dropbox/dropbox_folders.h"
#include "dropbox/dropbox_store.h"

namespace orvex {

namespace {

// Dropbox through the web client: the build's app key, the system keychain, the sign-in page in
// the desktop's browser.
std::unique_ptr<CloudStore> makeDropbox() {
    dropbox::DropboxStoreSetup setup;
    setup.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return std::make_unique<dropbox::DropboxStore>(std::move(setup));
}

// The desktop icon, drawn from its SVG at the sizes window managers ask for.
QIcon applicationIcon() {
    QSvgRenderer svg(QStringLiteral(":/icons/org.orvexq7.Control.svg"));
    QIcon icon;
    if (!svg.isValid()) return icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

Application::Application(Options options) : options_(std::move(options)) {
    stage_ = std::make_unique<Stage>(Canvas::forPixels(options_.windowPixels));
    // Every screen is white: so are the bars beside the canvas.
    stage_->setLetterboxColor(Color(1, 1, 1));
    stage_->view()->setMinimumSize(kMinimumWindow);
    stage_->view()->setWindowIcon(applicationIcon());
    scenes_ = std::make_unique<SceneManager>(*stage_);
}

void Application::quit() {
    if (quitting_) return;
    quitting_ = true;
    rememberWindow();
    handleSystemEvent("applicationExit");
    // No link may hold the exit up: each stops where it is, its queue dropped.
    if (InstrumentMaster* master = myData().orvexMaster.get()) {
        for (const auto& instrument : master->active) instrument->stopComms();
    }
    stage_->clock().stopRealTime();
    emit quitRequested();
}

Application::~Application() {
    // Screens, then instruments, before the stage and the event loop they run on.
    stage_->view()->removeEventFilter(this);
    scenes_.reset();
    stage_.reset();
    exportFunctions::setOpener({});
    storageLocations::clearCloud();
    setLabEnvelopeSource({});
    resetMyData();
    resetAppData();
}

void Application::start() {
    // The screens' metrics depend on nothing that start-up restores.
    setLayoutMetrics(appData(), stage_->contentWidth(), stage_->contentHeight());
    // Every send is checked against the lab's limits, read again whenever its file changes.
    labEnvelopeFile::install();
    StartUpOptions startUpOptions;
    startUpOptions.connect = options_.app.connect;
    startUpOptions.documentFolders = {dropbox::kTempFolder};
    // Every instrument asks the user before its first dangerous output.
    startUpOptions.makeInstrument = [this] {
        auto instrument =
            options_.makeInstrument ? options_.makeInstrument() : std::make_unique<Instrument>();
        instrument->setConsentRequest([this](Instrument& asking, std::function<void(bool)> answer) {
            askForConsent(asking, std::move(answer));
        });
        return instrument;
    };
    startUp(startUpOptions);
    restoreWindow();
    // The one sender: whatever the frame's touches, keys and screens edited goes out at its
    // end, instrument by instrument, and no screen sends anything itself.
    stage_->clock().addFrameEndCallback([] {
        if (!myData().orvexMaster) return;
        for (const auto& instrument : myData().orvexMaster->active) instrument->sendChanges();
    });

    // Dropbox is the cloud location: the desktop program's folder when it is installed, else a
    // local copy kept in step through the web client.
    storageLocations::Cloud cloud;
    cloud.store = options_.makeCloudStore ? options_.makeCloudStore() : makeDropbox();
    cloud.desktopFolder = dropbox::desktopFolder;
    cloud.copyFolder = dropbox::tempDirectory;
    // Secrets an older version left in "settings.json", which no longer holds them.
    cloud.store->adoptSecrets(std::exchange(myData().settings.secrets, {}));
    storageLocations::setCloud(std::move(cloud));

    installHandlers();
    // Files and folders open in the desktop's default program.
    exportFunctions::setOpener(
        [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    registerScenes();
    if (!options_.app.screenshot.isEmpty()) watchForScreenshot();
    if (options_.realTime) stage_->clock().startRealTime();
    scenes_->gotoScene(sceneNames::splash, sceneChange("cut", 0));
}

void Application::askForConsent(Instrument& asking, std::function<void(bool)> answer) {
    const QString what = asking.InstrumentName + ": " + dangerousValues(asking).join(", ");
    stage_->showAlert(QStringLiteral("Orvex Q7"),
                      tr("DANGEROUS OUTPUT\n%1\nPress OK to generate output.").arg(what),
                      {tr("Cancel"), tr("OK")},
                      [answer = std::move(answer)](int index) { answer(index == 1); });
}

void Application::restoreWindow() {
    const UserSettings& settings = myData().settings;
    if (settings.windowGeometry) {
        // The toolkit keeps a window that would fall off every screen on one.
        stage_->view()->restoreGeometry(
            QByteArray::fromBase64(settings.windowGeometry->toLatin1()));
    }
    InstrumentMaster* master = myData().orvexMaster.get();
    if (master && settings.lastTab && *settings.lastTab < int(master->active.size()))
        master->setCurrent(master->active[size_t(*settings.lastTab)].get());
}

void Application::rememberWindow() {
    UserSettings& settings = myData().settings;
    settings.windowGeometry = QString::fromLatin1(stage_->view()->saveGeometry().toBase64());
    // A screen change or an overlay under way: the screen last shown whole is kept.
    if (const QString shown = scenes_->currentSceneName(); sceneNames::isWorkingScreen(shown))
        settings.lastScreen = shown;
    if (InstrumentMaster* master = myData().orvexMaster.get()) {
        for (size_t i = 0; i < master->active.size(); ++i) {
            if (master->active[i].get() == &master->current()) settings.lastTab = int(i);
        }
    }
    storeUserSettings(settings);
}

void Application::installHandlers() {
    // The back key is the scene manager's own: it goes to the previous scene.
    stage_->addMouseHandler([](const MouseEvent& event) {
        MouseState& mouse = appData().mouse;
        mouse.name = "mouse";
        mouse.x = event.x;
        mouse.y = event.y;
        mouse.time = event.time;
        mouse.primaryButtonDown = event.primaryButtonDown;
        mouse.secondaryButtonDown = event.secondaryButtonDown;
        mouse.middleButtonDown = event.middleButtonDown;
        return false;
    });
    stage_->view()->installEventFilter(this);

    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [suspended = false](Qt::ApplicationState state) mutable {
                    if (state == Qt::ApplicationSuspended) {
                        suspended = true;
                        handleSystemEvent("applicationSuspend");
                    } else if (state == Qt::ApplicationActive && suspended) {
                        suspended = false;
                        handleSystemEvent("applicationResume");
                    }
                });
        connect(gui, &QCoreApplication::aboutToQuit, this, [this] {
            if (quitting_) return;
            rememberWindow();
            handleSystemEvent("applicationExit");
        });
    }
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (stage_ && watched == stage_->view()) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool quitKeys =
                key->matches(QKeySequence::Quit) ||
                (key->key() == Qt::Key_Q && (key->modifiers() & Qt::ControlModifier));
            if (quitKeys) {
                event->accept();
                if (event->type() == QEvent::KeyPress) quit();
                return true;
            }
        }
        if (event->type() == QEvent::Close) {
            quit();
            return false;
        }
    }
    // The canvas keeps its size; only what depends on the usable area is worked out again.
    if (event->type() == QEvent::Resize && stage_ && watched == stage_->view()) {
        recomputeContentMetrics(appData());
    }
    return QObject::eventFilter(watched, event);
}

void Application::registerScenes() {
    scenes_->registerScene<SplashScene>(sceneNames::splash);
    scenes_->registerScene<TrainScene>(sceneNames::train);
    scenes_->registerScene<EventScene>(sceneNames::event);
    scenes_->registerScene<HomeScene>(sceneNames::home);
    scenes_->registerScene<HelpScene>(sceneNames::help);
    scenes_->registerScene<TransitionScene>(sceneNames::transition);
    scenes_->registerScene<KeyboardScene>(sceneNames::keyboard);
    scenes_->registerScene<InStepScene>(sceneNames::inStep);
    scenes_->registerScene<EnvelopeScene>(sceneNames::envelope);
}

void Application::watchForScreenshot() {
    // Once the first working screen is fully shown (the splash screen is not one).
    stage_->root().onEveryFrame([this, written = false]() mutable {
        if (written || scenes_->isChanging()) return;
        const QString name = scenes_->currentSceneName();
        if (name.isEmpty() || name == sceneNames::splash) return;
        written = true;
        const bool ok = stage_->view()->grab().save(options_.app.screenshot, "PNG");
        emit screenshotWritten(ok);
    });
}

}  // namespace orvex
