// What the benchmarks share: simulators as processes, interleaved rounds and their spread.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvex::bench {

// orvexq7sim on a free port for as long as the object lives; port() is 0 when it did not start.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& options = {}) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its errors, not its log of every client.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LOGGING_RULES", "orvex.sim.info=false");
        process_.setProcessEnvironment(environment);
        process_.start(ORVEXQ7SIM_PATH, QStringList{"--port", "0"} + options);
        if (!process_.waitForStarted(5000)) return;
        QByteArray output;
        while (process_.waitForReadyRead(5000)) {
            output += process_.readAllStandardOutput();
            const auto match = QRegularExpression("listening on [^:]+:(\\d+)").match(output);
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
                return;
            }
        }
    }
    ~SimulatorProcess() {
        process_.kill();
        process_.waitForFinished(2000);
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// The rounds of a comparison; ORVEXQ7_BENCH_ROUNDS raises them, never below five.
inline int rounds() {
    const char* asked = std::getenv("ORVEXQ7_BENCH_ROUNDS");
    return std::max(5, asked ? std::atoi(asked) : 7);
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double middle = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {middle, values.front(), values.back()};
}

// Contestants run one after another in every round, so that a slow spell of the machine falls
// on all of them alike. A contestant returns its time in seconds, or a negative number when it
// could not run.
class Interleaved {
public:
    void add(const std::string& name, std::function<double()> run) {
        order_.push_back(name);
        runs_[name] = std::move(run);
    }

    // False when a contestant failed.
    bool run(int roundCount = rounds()) {
        for (const std::string& name : order_) {
            if (runs_[name]() < 0) return fail(name);  // warm-up, not counted
        }
        for (int round = 0; round < roundCount; ++round) {
            for (const std::string& name : order_) {
                const double seconds = runs_[name]();
                if (seconds < 0) return fail(name);
                times_[name].push_back(seconds);
            }
        }
        return true;
    }

    Spread spread(const std::string& name) const { return spreadOf(times_.at(name)); }
    // The median of the ratios round by round: each round's pair ran side by side.
    Spread ratio(const std::string& name, const std::string& base) const {
        const std::vector<double>& a = times_.at(name);
        const std::vector<double>& b = times_.at(base);
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
        return spreadOf(ratios);
    }

    void printTimes(const char* heading) const {
        std::printf("%s\n", heading);
        for (const std::string& name : order_) {
            const Spread s = spread(name);
            std::printf("  %-34s median %9.2f ms  min %9.2f  max %9.2f\n", name.c_str(),
                        1000 * s.median, 1000 * s.min, 1000 * s.max);
        }
    }

    // One line per goal; returns whether the median met it.
    bool printRatio(const std::string& name, const std::string& base, double goal) const {
        const Spread r = ratio(name, base);
        const bool met = r.median <= goal;
        std::printf("  %-34s %5.2fx %-26s (min %.2f, max %.2f; goal %.2fx) %s\n", name.c_str(),
                    r.median, base.c_str(), r.min, r.max, goal, met ? "ok" : "MISSED");
        return met;
    }

private:
    bool fail(const std::string& name) {
        std::fprintf(stderr, "%s could not run\n", name.c_str());
        return false;
    }

    std::vector<std::string> order_;
    std::map<std::string, std::function<double()>> runs_;
    std::map<std::string, std::vector<double>> times_;
};

// The latencies every link comparison runs at, in milliseconds.
inline const std::vector<double> kLatencies = {0, 0.2, 1, 5};

inline QString latencyText(double ms) {
    return QString::number(ms, 'g', 3);
}

}  // namespace orvex::bench
