// The event screen while a finger drags a corner of the stimulus chart, in a real view: each
// frame one move goes through the view, the frame clock steps one frame (labels, handles, the
// line, the banner, the glyph and the rest of the screen), and the event loop runs until the
// view has painted what changed. Work is all of that but the paint; both are timed frame by
// frame and printed as median, 99th percentile and worst beside the goals. Offscreen, with no
// instrument on the line. `--frames N` sets the drag's length (default 1200).
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/app_data.h"
#include "app/application.h"
#include "app/charts/stimulus_chart.h"
#include "app/scenes/event_scene.h"
#include "app/scenes/scene_names.h"
#include "core/link/unlinked_transport.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/rect.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/touch_driver.h"

namespace {

using namespace orvex;

constexpr double kWorkGoalMs = 0.5;
constexpr double kPaintGoalMs = 3;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

void printFigures(const char* what, const std::vector<double>& ms, double goal) {
    const double worst = percentile(ms, 1);
    std::printf(
        "  %-6s median %6.3f ms  99th percentile %6.3f ms  worst %6.3f ms  "
        "(goal: worst <= %.1f ms) %s\n",
        what, percentile(ms, 0.5), percentile(ms, 0.99), worst, goal,
        worst <= goal ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    int frameCount = 1200;
    const QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf("--frames"); at >= 0 && at + 1 < args.size())
        frameCount = std::max(10, args[at + 1].toInt());

    QTemporaryDir documents;
    qputenv("ORVEXQ7_DOCUMENTS_DIR", documents.path().toUtf8());
    qputenv("HOME", documents.path().toUtf8());
    Application::Options options;
    options.realTime = false;
    options.makeInstrument = [] {
        Instrument::Options instrumentOptions;
        instrumentOptions.transport = std::make_unique<UnlinkedTransport>();
        return std::make_unique<Instrument>(std::move(instrumentOptions));
    };
    Application app(std::move(options));
    Stage& stage = app.stage();
    stage.view()->resize(1200, 800);
    stage.view()->show();
    app.start();
    auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    stage.clock().advance(2000);
    Instrument& instrument = myData().orvexMaster->current();
    instrument.LibID = 1;
    instrument.event(1).Type = "biphasic";
    appData().screens.eventRectAlpha = 0.3;
    app.scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
    for (int i = 0; i < 10; ++i) {
        stage.clock().advance(FrameClock::kFrameMs);
        settle();
    }
    auto* scene = dynamic_cast<EventScene*>(app.scenes().currentScene());
    if (!scene || !scene->chart() || !scene->chart()->handle(7)) {
        std::fprintf(stderr, "the event screen did not show\n");
        return 1;
    }
    StimulusChart& chart = *scene->chart();
    TouchDriver touch(stage);
    const QPointF corner = chart.handle(7)->contentBounds().center();

    // One short stroke first: the process's first drag sets up what every later one reuses
    // (a few tenths of a millisecond, once), which is not what a drag costs.
    touch.pressAt(corner.x(), corner.y());
    settle();
    for (const double d : {-12.0, -6.0, 0.0}) {
        touch.moveTo(corner.x() + d, corner.y() - d);
        stage.clock().advance(FrameClock::kFrameMs);
        settle();
    }
    touch.releaseAt(corner.x(), corner.y());
    stage.clock().advance(FrameClock::kFrameMs);
    settle();

    const double dur1Before = instrument.event(1).Dur1;
    std::vector<double> work;
    std::vector<double> paint;
    int framesPainted = 0;
    touch.pressAt(corner.x(), corner.y());
    settle();
    for (int i = 0; i < frameCount; ++i) {
        // Back and forth across a few steps, so the values and the line change every frame.
        const double dx = double((i % 8) - 4) * 3;
        const int paintsBefore = stage.paintCount();
        const qint64 paintedBefore = stage.paintNanoseconds();
        QElapsedTimer clock;
        clock.start();
        touch.moveTo(corner.x() + dx, corner.y() - dx);
        stage.clock().advance(FrameClock::kFrameMs);
        settle();
        const double all = double(clock.nsecsElapsed()) / 1e6;
        const double painted = double(stage.paintNanoseconds() - paintedBefore) / 1e6;
        framesPainted += stage.paintCount() > paintsBefore ? 1 : 0;
        work.push_back(all - painted);
        paint.push_back(painted);
    }
    touch.releaseAt(corner.x(), corner.y());
    settle();
    const double dur1After = instrument.event(1).Dur1;

    std::printf(
        "event screen, a chart handle dragged: %d frames, %d of them painted "
        "(Dur1 %.0f -> %.0f us)\n",
        frameCount, framesPainted, dur1Before, dur1After);
    printFigures("work", work, kWorkGoalMs);
    printFigures("paint", paint, kPaintGoalMs);
    if (framesPainted < frameCount / 2 || dur1Before == dur1After) {
        std::fprintf(stderr, "the drag changed nothing\n");
        return 1;
    }
    return 0;
}
