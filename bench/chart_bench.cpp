// The event screen's per-frame work while a finger drags a corner of the stimulus chart: one
// move delivered through the view, then one frame (labels, handles, line and the rest of the
// screen). Offscreen, with the frame clock stepped by hand and no instrument on the line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QTemporaryDir>

#include "app/app_data.h"
#include "app/application.h"
#include "app/charts/stimulus_chart.h"
#include "app/scenes/event_scene.h"
#include "app/scenes/scene_names.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/rect.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/touch_driver.h"

namespace {

using namespace orvex;

// A link that never connects, so no socket work falls into the frames measured.
class SilentTransport final : public LineTransport {
public:
    void connectToHost(const QString&, quint16, int) override {}
    bool isConnecting() const override { return false; }
    ReadResult readLine(QByteArray&) override { return ReadResult::NoData; }
    ReadResult readBytes(QByteArray&, qsizetype) override { return ReadResult::NoData; }
    void write(const QByteArray&) override {}
    void reset() override {}
};

struct EventScreen {
    EventScreen() {
        qputenv("ORVEXQ7_DOCUMENTS_DIR", documents.path().toUtf8());
        qputenv("HOME", documents.path().toUtf8());
        Application::Options options;
        options.realTime = false;
        options.makeInstrument = [] {
            Instrument::Options instrumentOptions;
            instrumentOptions.transport = std::make_unique<SilentTransport>();
            return std::make_unique<Instrument>(std::move(instrumentOptions));
        };
        app = std::make_unique<Application>(std::move(options));
        app->stage().view()->resize(1200, 800);
        app->stage().view()->show();
        app->start();
        app->stage().clock().advance(2000);
        Instrument& instrument = myData().orvexMaster->current();
        instrument.LibID = 1;
        instrument.event(1).Type = "biphasic";
        appData().screens.eventRectAlpha = 0.3;
        app->scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
        frame();
    }
    void frame() { app->stage().clock().advance(FrameClock::kFrameMs); }
    StimulusChart& chart() {
        return *dynamic_cast<EventScene&>(*app->scenes().currentScene()).chart();
    }

    QTemporaryDir documents;
    std::unique_ptr<Application> app;
};

void BM_EventScreenFrameDuringHandleDrag(benchmark::State& state) {
    EventScreen screen;
    TouchDriver touch(screen.app->stage());
    const QPointF corner = screen.chart().handle(7)->contentBounds().center();
    state.counters["Dur1Before"] = myData().orvexMaster->current().event(1).Dur1;
    touch.pressAt(corner.x(), corner.y());
    int i = 0;
    for (auto _ : state) {
        // Back and forth across a few steps, so the values and the line change every frame.
        const double dx = double((i++ % 8) - 4) * 3;
        touch.moveTo(corner.x() + dx, corner.y() - dx);
        screen.frame();
    }
    touch.releaseAt(corner.x(), corner.y());
    if (screen.chart().handleSet()[6].centre == QPointF()) state.SkipWithError("no drag");
    state.counters["Dur1"] = myData().orvexMaster->current().event(1).Dur1;
}
BENCHMARK(BM_EventScreenFrameDuringHandleDrag)->Unit(benchmark::kMicrosecond);

void BM_ChartUpdateAfterMove(benchmark::State& state) {
    EventScreen screen;
    TouchDriver touch(screen.app->stage());
    StimulusChart& chart = screen.chart();
    const QPointF corner = chart.handle(7)->contentBounds().center();
    touch.pressAt(corner.x(), corner.y());
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double dx = double((i++ % 8) - 4) * 3;
        touch.moveTo(corner.x() + dx, corner.y() - dx);
        state.ResumeTiming();
        chart.updateChart();
        chart.updatePulse();
    }
    touch.releaseAt(corner.x(), corner.y());
}
BENCHMARK(BM_ChartUpdateAfterMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
