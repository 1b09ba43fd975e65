// Upload and download through the library against the simulator on loopback, beside the floor:
// a bare client doing the same number of exchanges on a raw socket.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/model/instrument.h"

namespace {

using namespace orvex;

int simulatorPort = 0;
std::map<std::string, double> meanSeconds;

// Runs the event loop until the instrument's queue is empty; false when the link broke.
bool waitForQueue(Instrument& instrument, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!instrument.connection.isIdle()) {
        if (!instrument.connection.connected || clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

std::unique_ptr<Instrument> connectedInstrument() {
    Instrument::Options options;
    options.port = simulatorPort;
    auto instrument = std::make_unique<Instrument>(std::move(options));
    instrument->connection.sendReceive();
    QElapsedTimer clock;
    clock.start();
    while (!instrument->connection.connected && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (!waitForQueue(*instrument)) return nullptr;
    instrument->getPinNumber();
    if (!waitForQueue(*instrument)) return nullptr;
    return instrument;
}

void record(benchmark::State& state, const std::string& name, double total, int runs) {
    meanSeconds[name] = total / runs;
    state.counters["ms"] = 1000 * total / runs;
}

// Times `operation` until the instrument's queue has drained, on a link made for the run.
void timeLibrary(benchmark::State& state, const std::string& name,
                 const std::function<void(Instrument&)>& operation) {
    auto instrument = connectedInstrument();
    if (!instrument) return state.SkipWithError("no connection to the simulator");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        operation(*instrument);
        if (!waitForQueue(*instrument))
            return state.SkipWithError((name + " did not complete").c_str());
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    record(state, name, total, runs);
}

void libraryUpload(benchmark::State& state) {
    timeLibrary(state, "upload", [](Instrument& instrument) { instrument.setMenuVals(); });
}

void libraryDownload(benchmark::State& state) {
    timeLibrary(state, "download", [](Instrument& instrument) { instrument.getMenuVals(); });
}

// The in-step check that follows a connection: every setting read into a device snapshot.
void libraryCheck(benchmark::State& state) {
    timeLibrary(state, "check", [](Instrument& instrument) { instrument.checkSettings(); });
}

// The upload button's sequence with its read-back: stop, 216 writes, start, 216 reads.
void libraryVerifiedUpload(benchmark::State& state) {
    timeLibrary(state, "verified", [](Instrument& instrument) { instrument.uploadSettings(); });
}

// The same number of exchanges as an upload on a plain blocking socket, each waiting for its
// "*" line: what the wire itself costs.
void rawSocketFloor(benchmark::State& state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(simulatorPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return state.SkipWithError("no connection to the simulator");
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string line = std::to_string(kDefaultPin) + " s m 7 1 5000\r\n";
    double total = 0;
    int runs = 0;
    std::string pending;
    char buffer[4096];
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int exchange = 0; exchange < 216; ++exchange) {
            if (::send(fd, line.data(), line.size(), 0) != ssize_t(line.size())) {
                ::close(fd);
                return state.SkipWithError("write failed");
            }
            // The reply ends with the line "*".
            while (pending.find("\n*\r\n") == std::string::npos) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ::close(fd);
                    return state.SkipWithError("the simulator stopped answering");
                }
                pending.append(buffer, size_t(got));
            }
            pending.erase(0, pending.find("\n*\r\n") + 5);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    ::close(fd);
    record(state, "floor", total, runs);
}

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QProcess simulator;
    const auto port = startSimulator(simulator);
    if (!port) {
        std::fprintf(stderr, "could not start %s\n", ORVEXQ7SIM_PATH);
        return 1;
    }
    simulatorPort = *port;

    benchmark::RegisterBenchmark("library_upload_216_writes", libraryUpload)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("library_download_218_reads", libraryDownload)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("library_check_216_reads", libraryCheck)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("library_verified_upload", libraryVerifiedUpload)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("raw_socket_216_exchanges", rawSocketFloor)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    simulator.kill();
    simulator.waitForFinished(2000);

    if (!meanSeconds.count("upload") || !meanSeconds.count("download") ||
        !meanSeconds.count("floor") || !meanSeconds.count("check") ||
        !meanSeconds.count("verified")) {
        return 1;
    }
    const double floor = meanSeconds["floor"];
    const double downloadFloor = floor * 218 / 216;
    const double timerBound = 216 * 0.015;
    std::printf("\nupload   %8.2f ms  %.2fx the floor  %.0fx faster than 216 x 15 ms\n",
                1000 * meanSeconds["upload"], meanSeconds["upload"] / floor,
                timerBound / meanSeconds["upload"]);
    std::printf("download %8.2f ms  %.2fx the floor  %.0fx faster than 216 x 15 ms\n",
                1000 * meanSeconds["download"], meanSeconds["download"] / downloadFloor,
                timerBound / meanSeconds["download"]);
    std::printf("check    %8.2f ms  %.2fx a download (target at most 1.1x)\n",
                1000 * meanSeconds["check"], meanSeconds["check"] / meanSeconds["download"]);
    std::printf(
        "verified %8.2f ms  read-back %.2fx a download (target at most 1.1x), "
        "%.0fx faster than 216 x 15 ms (target more than 10x)\n",
        1000 * meanSeconds["verified"],
        (meanSeconds["verified"] - meanSeconds["upload"]) / meanSeconds["download"],
        timerBound / meanSeconds["verified"]);
    std::printf("floor    %8.2f ms  (raw socket, 216 exchanges)\n", 1000 * floor);
    std::printf(
        "targets: within 1.5x of the floor, more than 20x faster than a timer-bound link\n");
    return 0;
}
