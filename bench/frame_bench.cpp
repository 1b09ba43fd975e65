// The application's frames with eight instruments, each on a simulator of its own and the last
// one silent (it never answers), offscreen and in real time: the frame clock runs on the wall
// clock and the instruments' polls arrive as they come. First the paints of idle screens, with an
// answering and then the silent instrument shown; then fades between the train and event screens,
// pressed on the top menu bar while uploads run, timing every gap between two frames and every
// paint. A fade lasts from the press until its last frame, the first full paint of the live
// screen among them, is drawn. Prints each figure beside its goal.
//
// `--idle-seconds N` (at least 3, default 4) sets each idle run, `--fades N` (default 20) the
// number of fades.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/scenes/scene_names.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/top_menu_bar.h"
#include "bench_support.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/group.h"
#include "display/image.h"
#include "display/scene.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/touch_driver.h"

namespace {

using namespace orvex;

constexpr int kInstruments = 8;
constexpr double kGapGoalMs = 20;
constexpr double kFadePaintGoalMs = 8;
constexpr double kFadeMs = 400;
// From one fade's press to the next: the fade, its last frames and a spell of uploading.
constexpr double kFadePeriodMs = 700;

// What a stretch of frames did.
struct Tally {
    int frames = 0;
    std::vector<double> gaps;    // ms between the starts of two frames
    std::vector<double> paints;  // ms of each paint
    double seconds = 0;

    int gapsOver(double ms) const {
        return int(std::count_if(gaps.begin(), gaps.end(), [ms](double g) { return g > ms; }));
    }
    double largestGap() const {
        return gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    }
    double slowestPaint() const {
        return paints.empty() ? 0 : *std::max_element(paints.begin(), paints.end());
    }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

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

// Watches every frame from a per-frame callback of its own: the gap since the frame before and
// the paints since then, which belong to the frame before (a frame's changes are painted once
// its callbacks are done).
class Probe {
public:
    explicit Probe(Application& app) : app_(app), stage_(app.stage()) {
        wall_.start();
        stage_.root().onEveryFrame([this] { onFrame(); });
    }

    // Counts into `tally` from the next frame on; nullptr stops counting.
    void countInto(Tally* tally) {
        tally_ = tally;
        last_ = -1;
        paintsSeen_ = stage_.paintCount();
        nanosSeen_ = stage_.paintNanoseconds();
    }
    // A fade has just begun: its paints go into `fade` as well, until it is drawn.
    void fadeBegan(Tally* fade) {
        fade_ = fade;
        closing_ = false;
        ++fade_->frames;
    }
    bool fading() const { return fade_ != nullptr; }

private:
    void onFrame() {
        const double now = double(wall_.nsecsElapsed()) / 1e6;
        const int paints = stage_.paintCount() - paintsSeen_;
        const qint64 nanos = stage_.paintNanoseconds() - nanosSeen_;
        paintsSeen_ = stage_.paintCount();
        nanosSeen_ = stage_.paintNanoseconds();
        if (!tally_) return;
        ++tally_->frames;
        if (last_ >= 0) tally_->gaps.push_back(now - last_);
        last_ = now;
        // Two paints between frames count as one as long as both together.
        if (paints > 0) {
            tally_->paints.push_back(double(nanos) / 1e6);
            if (fade_) fade_->paints.push_back(double(nanos) / 1e6);
        }
        if (!fade_) return;
        // The paint after the frame that showed the live screen again was the fade's last.
        if (closing_) {
            fade_ = nullptr;
            return;
        }
        closing_ = !app_.scenes().isChanging() && !app_.scenes().isRevealing();
    }

    Application& app_;
    Stage& stage_;
    QElapsedTimer wall_;
    Tally* tally_ = nullptr;
    Tally* fade_ = nullptr;
    bool closing_ = false;
    double last_ = -1;
    int paintsSeen_ = 0;
    qint64 nanosSeen_ = 0;
};

void runFor(double ms) {
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `ms` have passed; returns whether it holds.
bool runUntil(const std::function<bool()>& done, double ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) runFor(10);
    return done();
}

void printGoal(const char* what, double value, const char* unit, double goal, bool met) {
    std::printf("  %-44s %8.2f %-3s goal %s %6.2f %-3s %s\n", what, value, unit, "<=", goal, unit,
                met ? "ok" : "MISSED");
}

void printCount(const char* what, int value, int goal) {
    std::printf("  %-44s %8d     goal %s %6d     %s\n", what, value, "<=", goal,
                value <= goal ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    double idleSeconds = 4;
    int fadeCount = 20;
    const QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf("--idle-seconds"); at >= 0 && at + 1 < args.size())
        idleSeconds = std::max(3.0, args[at + 1].toDouble());
    if (const qsizetype at = args.indexOf("--fades"); at >= 0 && at + 1 < args.size())
        fadeCount = std::max(1, args[at + 1].toInt());

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("ORVEXQ7_DOCUMENTS_DIR", QDir(home.path()).filePath("documents").toUtf8());
    QDir(home.path()).mkpath("documents");

    // The last instrument never answers a command.
    std::vector<std::unique_ptr<bench::SimulatorProcess>> simulators;
    for (int i = 0; i < kInstruments; ++i) {
        const QStringList options =
            i + 1 == kInstruments ? QStringList{"--silent-at", "1"} : QStringList{};
        simulators.push_back(std::make_unique<bench::SimulatorProcess>(options));
        if (simulators.back()->port() == 0) {
            std::fprintf(stderr, "could not start %s\n", ORVEXQ7SIM_PATH);
            return 1;
        }
    }
    auto endpointOf = [&simulators](int i) {
        return Endpoint{"127.0.0.1", simulators[size_t(i)]->port()};
    };

    int status = 0;
    {
        Application::Options options;
        options.windowPixels = QSize(1200, 800);
        options.realTime = false;
        options.app.connect = endpointOf(0);
        Application app(std::move(options));
        app.stage().view()->resize(1200, 800);
        app.stage().view()->show();
        app.start();
        InstrumentMaster& master = *myData().orvexMaster;
        for (int i = 1; i < kInstruments; ++i) {
            Instrument& added = master.addActive();
            added.InstrumentName = QString("Q7 %1").arg(i + 1);
            added.stopComms();
            added.startComms(endpointOf(i));
        }
        Instrument& silent = *master.active.back();
        TouchDriver touch(app.stage());
        // No pointer rests over a button of the bar: a tooltip would open.
        auto pointerAway = [&] {
            touch.hoverTo(0.5 * app.stage().contentWidth(), 0.6 * app.stage().contentHeight());
        };
        pointerAway();

        // Past the splash screen, then the train screen built again so that its tab bar holds
        // all eight, and every answering link up and polled.
        Probe probe(app);
        app.stage().clock().startRealTime();
        const bool ready = runUntil(
            [&] {
                if (app.scenes().currentSceneName() != sceneNames::train) return false;
                for (const auto& instrument : master.active) {
                    if (instrument.get() == &silent) continue;
                    if (!instrument->connection.connected || !instrument->conditionRead)
                        return false;
                }
                return silent.connection.connected;
            },
            10000);
        app.scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
        runFor(100);
        app.scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
        runFor(1000);
        if (!ready) {
            std::fprintf(stderr, "the links did not come up\n");
            return 1;
        }
        auto current = [&]() -> Group& { return app.scenes().currentScene()->view(); };

        std::printf(
            "frames of the train and event screens, %d tabs, each on its own simulator "
            "(tab %d silent), real time\n",
            kInstruments, kInstruments);
        std::printf("idle, %.1f s each\n", idleSeconds);
        Tally idle;
        probe.countInto(&idle);
        runFor(1000 * idleSeconds);
        probe.countInto(nullptr);
        printCount("paints, an answering instrument shown", int(idle.paints.size()), 0);

        // The silent tab, through the tab bar; what it shows settles once its link has been
        // silent long enough to say so.
        findIn<InstrumentTabBar>(current())->switchToTab(kInstruments);
        runUntil([&] { return &master.current() == &silent && !app.scenes().isChanging(); }, 2000);
        runFor(1000);
        Tally quiet;
        probe.countInto(&quiet);
        runFor(1000 * idleSeconds);
        probe.countInto(nullptr);
        printCount("paints, the silent instrument shown", int(quiet.paints.size()), 0);
        if (!silent.connection.connected && !silent.connection.timeout)
            std::printf("  (the silent instrument's link was down at the end)\n");

        // Back to the first tab; fades pressed on the bar, every other one while every
        // answering instrument uploads (the shown one through the bar's upload button).
        findIn<InstrumentTabBar>(current())->switchToTab(1);
        runUntil(
            [&] {
                return &master.current() == master.active.front().get() &&
                       !app.scenes().isChanging();
            },
            2000);
        runFor(500);
        Tally run;
        Tally fades;
        int fadesBegun = 0;
        int uploadsBegun = 0;
        QTimer presses;
        presses.setInterval(int(kFadePeriodMs));
        auto tapButton = [&](const QString& id) {
            TopMenuBar* bar = findIn<TopMenuBar>(current());
            Image* button = bar ? bar->button(id) : nullptr;
            if (!button) return;
            const QPointF at = button->contentBounds().center();
            touch.tapAt(at.x(), at.y());
            pointerAway();
        };
        QObject::connect(&presses, &QTimer::timeout, [&] {
            if (probe.fading() || app.scenes().isChanging()) return;  // the last is still drawing
            if (fadesBegun % 2 == 0) {
                tapButton("upload");
                for (const auto& instrument : master.active) {
                    if (instrument.get() == &master.current() || instrument.get() == &silent)
                        continue;
                    if (!instrument->transferBusy()) instrument->uploadSettings();
                }
                uploadsBegun += master.current().transferBusy() ? 1 : 0;
            }
            const bool onTrain = app.scenes().currentSceneName() == sceneNames::train;
            tapButton(onTrain ? "event" : "train");
            if (!app.scenes().isChanging()) return;
            probe.fadeBegan(&fades);
            ++fadesBegun;
        });
        QElapsedTimer wall;
        wall.start();
        probe.countInto(&run);
        presses.start();
        runUntil([&] { return fadesBegun >= fadeCount && !probe.fading(); },
                 fadeCount * kFadePeriodMs * 3);
        presses.stop();
        runFor(300);
        probe.countInto(nullptr);
        run.seconds = double(wall.elapsed()) / 1000;

        std::printf(
            "fades and uploads: %d fades of %.0f ms, %d of them while uploading, %.1f s, "
            "%d frames\n",
            fadesBegun, kFadeMs, uploadsBegun, run.seconds, run.frames);
        const double largest = run.largestGap();
        printCount("frame gaps over 20 ms", run.gapsOver(kGapGoalMs), 0);
        printGoal("largest frame gap", largest, "ms", kGapGoalMs, largest <= kGapGoalMs);
        std::printf("  %-44s %8.2f ms\n", "frame gap, 99th percentile", percentile(run.gaps, 0.99));
        const double slowestFade = fades.slowestPaint();
        printGoal("slowest paint in a fade", slowestFade, "ms", kFadePaintGoalMs,
                  slowestFade <= kFadePaintGoalMs);
        std::printf("  %-44s %8.2f ms\n", "paint in a fade, median", percentile(fades.paints, 0.5));
        std::printf("  %-44s %8.2f ms\n", "slowest paint, fades and uploads", run.slowestPaint());
        if (fadesBegun < fadeCount) {
            std::fprintf(stderr, "only %d fades ran\n", fadesBegun);
            status = 1;
        }
    }
    return status;
}
