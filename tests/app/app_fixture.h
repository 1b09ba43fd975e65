#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGraphicsView>
#include <QTemporaryDir>

#include "app/application.h"
#include "core/documents_dir.h"
#include "core/model/instrument.h"
#include "core/scripted_transport.h"
#include "core/session/my_data.h"
#include "display/group.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/stage_fixture.h"
#include "dropbox/dropbox_store.h"
#include "dropbox/token_store.h"

namespace orvex::test {

// The first object of type T in a display tree.
template <class T>
T* findIn(const Group& group) {
    for (int i = 0; i < group.numChildren(); ++i) {
        DisplayObject* child = group.child(i);
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (auto* inner = dynamic_cast<Group*>(child)) {
            if (T* found = findIn<T>(*inner)) return found;
        }
    }
    return nullptr;
}

// The application in a 1200 × 800 offscreen window, in temporary folders, with instruments on
// scripted links and the frame clock stepped by hand.
class AppTest : public ::testing::Test {
protected:
    AppTest() : previousHome_(qEnvironmentVariable("HOME")) {
        qputenv("HOME", home_.path().toUtf8());
        QDir(home_.path()).mkpath("Documents");
        // Never the real keychain or browser: Dropbox without an app key, tokens in memory.
        // Tests of the Dropbox location set up their own.
        makeCloudStore = [this] {
            dropbox::DropboxStoreSetup setup;
            setup.appKey.clear();
            setup.tokens = &noTokens_;
            setup.openUrl = [](const QUrl&) { return false; };
            return std::make_unique<dropbox::DropboxStore>(std::move(setup));
        };
    }
    ~AppTest() override {
        app.reset();
        qputenv("HOME", previousHome_.toUtf8());
        QDir::setCurrent(QDir::tempPath());
    }

    void start() {
        Application::Options options;
        options.windowPixels = QSize(1200, 800);
        options.realTime = false;
        options.makeCloudStore = makeCloudStore;
        options.makeInstrument = [] {
            Instrument::Options instrumentOptions;
            instrumentOptions.transport = std::make_unique<ScriptedTransport>();
            return std::make_unique<Instrument>(std::move(instrumentOptions));
        };
        app = std::make_unique<Application>(std::move(options));
        app->stage().view()->resize(1200, 800);
        app->stage().view()->show();
        app->start();
    }

    // The application on a real link to the stimulator at `endpoint` (a simulator).
    void startLinkedTo(const Endpoint& endpoint) {
        Application::Options options;
        options.windowPixels = QSize(1200, 800);
        options.realTime = false;
        options.makeCloudStore = makeCloudStore;
        options.app.connect = endpoint;
        app = std::make_unique<Application>(std::move(options));
        app->stage().view()->resize(1200, 800);
        app->stage().view()->show();
        app->start();
    }

    void step(double ms) { app->stage().clock().advance(ms); }
    QString sceneName() const { return app->scenes().currentSceneName(); }

    // Saves what the window shows when ORVEXQ7_SCREENSHOT_DIR names a folder, for a person to
    // look at; tests never need it.
    void saveScreenshot(const QString& name) {
        const QString folder = qEnvironmentVariable("ORVEXQ7_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        settle();
        app->stage().view()->grab().save(QDir(folder).filePath(name + ".png"), "PNG");
    }

    DocumentsDir dir;
    std::function<std::unique_ptr<CloudStore>()> makeCloudStore;
    std::unique_ptr<Application> app;

private:
    QTemporaryDir home_;
    QString previousHome_;
    dropbox::MemoryTokenStore noTokens_;
};

}  // namespace orvex::test
