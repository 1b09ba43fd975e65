// Frame work and paint time of the train screen with eight instruments, offscreen: idle, during
// an upload to the simulator and through fades; the home screen idle on a folder of 5000 files
// and the frame that leaves that folder; then the largest gap between real-time frames.
// Prints plain numbers; `--gap-seconds N` sets how long the real-time run lasts (default 5).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/application.h"
#include "app/browser/file_view.h"
#include "app/scenes/home_scene.h"
#include "app/scenes/scene_names.h"
#include "core/files/config_file.h"
#include "core/files/directories.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/group.h"
#include "display/image.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/touch_driver.h"

namespace {

using namespace orvex;

constexpr int kFrames = 600;
constexpr int kInstruments = 8;
constexpr int kHomeFiles = 5000;

std::optional<int> startSimulator(QProcess& simulator) {
    simulator.start(ORVEXQ7SIM_PATH, {"--port", "0"});
    if (!simulator.waitForStarted(5000)) return std::nullopt;
    QByteArray output;
    while (simulator.waitForReadyRead(5000)) {
        output += simulator.readAllStandardOutput();
        const auto match = QRegularExpression("listening on [^:]+:(\\d+)").match(output);
        if (match.hasMatch()) return match.captured(1).toInt();
    }
    return std::nullopt;
}

struct Sample {
    double workMs = 0;   // the frame's callbacks and the event loop's work after them
    double paintMs = 0;  // of which painting
    int paints = 0;
    bool changing = false;  // a scene change ran in this frame
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Bench {
public:
    explicit Bench(Application& app) : app_(app), stage_(app.stage()) {}

    Sample frame() {
        const bool changing = app_.scenes().isChanging();
        const qint64 paintedBefore = stage_.paintNanoseconds();
        const int paintsBefore = stage_.paintCount();
        QElapsedTimer clock;
        clock.start();
        stage_.clock().advance(FrameClock::kFrameMs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        Sample sample;
        sample.workMs = double(clock.nsecsElapsed()) / 1e6;
        sample.paintMs = double(stage_.paintNanoseconds() - paintedBefore) / 1e6;
        sample.paints = stage_.paintCount() - paintsBefore;
        sample.changing = changing;
        if (qEnvironmentVariableIsSet("ORVEXQ7_BENCH_TRACE") && sample.paintMs > 8)
            std::printf("  slow paint %.2f ms, changing %d -> %d\n", sample.paintMs, changing,
                        app_.scenes().isChanging());
        return sample;
    }

    void report(const char* phase, const std::vector<Sample>& samples) {
        std::vector<double> work, paint;
        int paints = 0;
        for (const Sample& s : samples) {
            work.push_back(s.workMs);
            if (s.paints > 0) paint.push_back(s.paintMs);
            paints += s.paints;
        }
        std::printf(
            "%-7s frames %4zu  work median %6.2f ms worst %6.2f ms  paint median %6.2f ms "
            "worst %6.2f ms  paints %d\n",
            phase, samples.size(), median(work),
            work.empty() ? 0 : *std::max_element(work.begin(), work.end()), median(paint),
            paint.empty() ? 0 : *std::max_element(paint.begin(), paint.end()), paints);
    }

    std::vector<Sample> run(int frames, const std::function<void(int)>& before = {}) {
        std::vector<Sample> samples;
        for (int i = 0; i < frames; ++i) {
            if (before) before(i);
            samples.push_back(frame());
        }
        return samples;
    }

private:
    Application& app_;
    Stage& stage_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int gapSeconds = 5;
    const QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf("--gap-seconds"); at >= 0 && at + 1 < args.size())
        gapSeconds = std::max(1, args[at + 1].toInt());

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("ORVEXQ7_DOCUMENTS_DIR", QDir(home.path()).filePath("documents").toUtf8());
    QDir(home.path()).mkpath("documents");

    QProcess simulator;
    const auto port = startSimulator(simulator);
    if (!port) {
        std::fprintf(stderr, "could not start %s\n", ORVEXQ7SIM_PATH);
        return 1;
    }
    const Endpoint endpoint{"127.0.0.1", *port};

    int status = 0;
    {
        Application::Options options;
        options.windowPixels = QSize(1200, 800);
        options.realTime = false;
        options.app.connect = endpoint;
        Application app(std::move(options));
        app.stage().view()->resize(1200, 800);
        app.stage().view()->show();
        app.start();
        Bench bench(app);
        InstrumentMaster& master = *myData().orvexMaster;
        for (int i = 1; i < kInstruments; ++i) {
            Instrument& added = master.addActive();
            added.stopComms();
            added.startComms(endpoint);
        }
        // Through the splash screen, then once more so that the tab bar holds all eight.
        bench.run(150);
        app.scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
        bench.run(5);
        app.scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500) bench.frame();  // links up, first polls answered
        if (app.scenes().currentSceneName() != sceneNames::train) {
            std::fprintf(stderr, "the train screen did not show\n");
            status = 1;
        }

        const auto idle = bench.run(kFrames);
        bench.report("idle", idle);

        Instrument& shown = master.current();
        shown.Stop();
        shown.setMenuVals(shown.getSettings());
        shown.Run();
        bench.report("upload", bench.run(kFrames));

        // A fade every 30 frames, between the train and event screens; the frames of the fades
        // and the frames between them (the first of which paints the live screen) apart.
        const auto fades = bench.run(kFrames, [&app](int i) {
            if (i % 30 != 0) return;
            const bool onTrain = app.scenes().currentSceneName() == sceneNames::train;
            app.scenes().gotoScene(onTrain ? sceneNames::event : sceneNames::train,
                                   sceneChange("fade", 400));
        });
        bench.report("fade", fades);
        std::vector<Sample> during, between;
        for (const Sample& s : fades) (s.changing ? during : between).push_back(s);
        bench.report(" during", during);
        bench.report(" after", between);
        int idlePaints = 0;
        for (const auto& s : idle) idlePaints += s.paints;
        std::printf("idle paints %d\n", idlePaints);

        // The home screen on the internal store holding many files: idle, then the frames after
        // a tap on the Documents icon (an empty folder), of which one rebuilds the list.
        const QByteArray file = configFile::encode(shown.getSettings());
        for (int i = 0; i < kHomeFiles; ++i) {
            QFile out(QDir(documentsDirectory()).filePath(QString("p%1.orvexq7").arg(i)));
            if (out.open(QIODevice::WriteOnly)) out.write(file);
        }
        app.scenes().gotoScene(sceneNames::home, sceneChange("cut", 0));
        bench.run(int(2 * HomeScene::kRefreshMs / FrameClock::kFrameMs));
        auto* home = dynamic_cast<HomeScene*>(app.scenes().currentScene());
        if (!home || home->fileView()->count() != kHomeFiles) {
            std::fprintf(stderr, "the home screen did not list %d files\n", kHomeFiles);
            status = 1;
        } else {
            bench.report("home", bench.run(kFrames));
            std::printf("home tiles worked on in the last frame %d of %d\n",
                        home->fileView()->tilesUpdatedLastFrame(), kHomeFiles);
            const QPointF at = home->icon("localExport")->contentBounds().center();
            TouchDriver touch(app.stage());
            touch.tapAt(at.x(), at.y());
            const auto leaving = bench.run(int(2 * HomeScene::kRefreshMs / FrameClock::kFrameMs));
            bench.report("leave", leaving);
            std::printf("leaving the folder: list holds %d\n", home->fileView()->count());
            // Back to the full folder, then off the screen with it.
            const QPointF internal = home->icon("internalSave")->contentBounds().center();
            touch.tapAt(internal.x(), internal.y());
            bench.run(int(2 * HomeScene::kRefreshMs / FrameClock::kFrameMs));
            app.scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
            bench.report("off", bench.run(5));
        }

        // Real time: the largest gap between two frames while nothing else runs.
        app.scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
        QElapsedTimer wall;
        double last = -1;
        double largest = 0;
        int frames = 0;
        int over = 0;
        app.stage().root().onEveryFrame([&] {
            const double now = double(wall.nsecsElapsed()) / 1e6;
            if (last >= 0) largest = std::max(largest, now - last);
            if (last >= 0 && now - last > 20) ++over;
            last = now;
            ++frames;
        });
        wall.start();
        app.stage().clock().startRealTime();
        QTimer::singleShot(gapSeconds * 1000, &qapp, [] { QCoreApplication::exit(0); });
        qapp.exec();
        app.stage().clock().stopRealTime();
        std::printf("real time %d s: %d frames, largest gap %.2f ms, gaps over 20 ms %d\n",
                    gapSeconds, frames, largest, over);
    }
    simulator.kill();
    simulator.waitForFinished(2000);
    return status;
}
