// The library's cost per exchange: its download (218 reads) and upload (216 writes) beside the
// floor, a non-blocking raw client sending the very same lines, each against a simulator of its
// own, interleaved round by round at latencies of 0, 0.2, 1 and 5 ms. Then a one-setting change
// at 5 ms, sent as a whole verified upload and as a delta.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "bench_support.h"
#include "core/link/tcp_line_transport.h"
#include "core/model/instrument.h"
#include "raw_client.h"

namespace {

using namespace orvex;
using namespace orvex::bench;

// Runs the event loop until the instrument's queue is empty; false when the link broke.
bool waitForQueue(Instrument& instrument, int limitMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!instrument.connection.isIdle()) {
        if (!instrument.connection.connected || clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

std::unique_ptr<Instrument> connectedInstrument(int port) {
    Instrument::Options options;
    options.port = port;
    // As the command line and Python have it.
    options.transport = std::make_unique<TcpLineTransport>(
        TcpLineTransport::Tuning{.spinMicros = TcpLineTransport::kScriptSpinMicros});
    auto instrument = std::make_unique<Instrument>(std::move(options));
    instrument->connection.sendReceive();
    QElapsedTimer clock;
    clock.start();
    while (!instrument->connection.connected && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!waitForQueue(*instrument)) return nullptr;
    return instrument;
}

// The lines an operation queues, as the raw client sends them.
std::vector<std::string> linesOf(Instrument& instrument, const std::function<void()>& operation) {
    operation();
    std::vector<std::string> lines;
    for (const QString& line : instrument.connection.queuedLines())
        lines.push_back(line.toStdString());
    waitForQueue(instrument);
    return lines;
}

double timed(const std::function<bool()>& work) {
    QElapsedTimer clock;
    clock.start();
    return work() ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

// Library and floor at one latency, each against a simulator of its own.
class LatencyRun {
public:
    explicit LatencyRun(double latencyMs)
        : latencyMs_(latencyMs),
          librarySim_({"--latency-ms", latencyText(latencyMs)}),
          rawSim_({"--latency-ms", latencyText(latencyMs)}) {}

    bool run() {
        if (!librarySim_.port() || !rawSim_.port()) return false;
        instrument_ = connectedInstrument(librarySim_.port());
        if (!instrument_ || !raw_.connect(rawSim_.port())) return false;
        Instrument& library = *instrument_;
        // An upload's writes without its stop, start and read-back: the settings as they are.
        const auto write = [&library] { library.setMenuVals(library.getSettings()); };
        const auto download = linesOf(library, [&library] { library.getMenuVals(); });
        const auto upload = linesOf(library, write);
        Interleaved compare;
        compare.add("library download", [&] {
            return timed([&] { return library.getMenuVals(), waitForQueue(library); });
        });
        compare.add("raw download", [&] { return timed([&] { return raw_.exchange(download); }); });
        compare.add("library upload",
                    [&] { return timed([&] { return write(), waitForQueue(library); }); });
        compare.add("raw upload", [&] { return timed([&] { return raw_.exchange(upload); }); });
        if (!compare.run()) return false;

        const QString heading = QString("at %1 ms latency (%2 reads, %3 writes)")
                                    .arg(latencyText(latencyMs_))
                                    .arg(download.size())
                                    .arg(upload.size());
        compare.printTimes(heading.toUtf8().constData());
        // Goals: within 1.5x at no latency, within 1.05x from 1 ms on.
        const double goal = latencyMs_ == 0 ? 1.5 : latencyMs_ >= 1 ? 1.05 : 1.5;
        met_ = compare.printRatio("library download", "raw download", goal);
        met_ = compare.printRatio("library upload", "raw upload", goal) && met_;
        return true;
    }

    bool met() const { return met_; }

private:
    double latencyMs_;
    SimulatorProcess librarySim_;
    SimulatorProcess rawSim_;
    std::unique_ptr<Instrument> instrument_;
    RawClient raw_;
    bool met_ = false;
};

// A one-setting change between trials: the whole verified upload against the delta.
bool deltaAgainstFull() {
    SimulatorProcess sim({"--latency-ms", "5"});
    if (!sim.port()) return false;
    auto instrument = connectedInstrument(sim.port());
    if (!instrument) return false;
    Instrument& library = *instrument;
    int trial = 0;
    // Each run changes the train delay, so there is always exactly one setting to send.
    const auto changed = [&] {
        Instrument wanted;
        wanted.setMenuVals(library.getSettings());
        wanted.Train.Delay = 7000 + 100 * (++trial % 2);
        return wanted.getSettings();
    };
    Interleaved compare;
    compare.add("full upload", [&] {
        const SettingsSnapshot wanted = changed();
        return timed([&] { return library.uploadSettings(wanted), waitForQueue(library); });
    });
    compare.add("delta upload", [&] {
        const SettingsSnapshot wanted = changed();
        return timed([&] { return library.uploadChanges(wanted), waitForQueue(library); });
    });
    if (!compare.run()) return false;
    compare.printTimes("a one-setting change at 5 ms latency, verified and started");
    const Spread full = compare.spread("full upload");
    const Spread delta = compare.spread("delta upload");
    std::printf("  delta: %d setting(s) sent, %.1fx faster than the whole upload\n",
                library.lastDeltaCount(), full.median / delta.median);
    return true;
}

// Google Benchmark reports each comparison as one run; the figures are printed above it.
void LinkAtLatency(benchmark::State& state) {
    const double latencyMs = double(state.range(0)) / 1000;
    for (auto _ : state) {
        LatencyRun run(latencyMs);
        if (!run.run()) return state.SkipWithError("the comparison could not run");
        state.counters["goals met"] = run.met() ? 1 : 0;
    }
}
BENCHMARK(LinkAtLatency)
    ->Arg(0)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void DeltaUpload(benchmark::State& state) {
    for (auto _ : state) {
        if (!deltaAgainstFull()) return state.SkipWithError("the comparison could not run");
    }
}
BENCHMARK(DeltaUpload)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
