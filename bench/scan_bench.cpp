// Scanning a folder of many configuration files, as the home screen does when its listing
// changes. The goal is under 100 ms for 1000 files.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/files/config_file.h"
#include "core/files/directory_scan.h"
#include "core/model/instrument.h"

namespace {

void fillFolder(const QString& folder, int files) {
    orvex::Instrument instrument;
    for (int i = 0; i < files; ++i) {
        instrument.Description = QString("Protocol %1").arg(i);
        orvex::configFile::saveTable(instrument.getSettings(), QString("p%1.orvexq7").arg(i),
                                     folder);
    }
    // Others that only the name test or the first line turns away.
    for (int i = 0; i < files / 10; ++i) {
        QFile other(QDir(folder).filePath(QString("note%1.orvexq7").arg(i)));
        if (other.open(QIODevice::WriteOnly)) other.write(QByteArray(20000, 'x'));
        QFile text(QDir(folder).filePath(QString("readme%1.txt").arg(i)));
        if (text.open(QIODevice::WriteOnly)) text.write("text");
    }
}

void BM_ScanDirectory(benchmark::State& state) {
    // Made once: the benchmark library calls this function several times.
    static QTemporaryDir folder;
    static const bool filled = (fillFolder(folder.path(), int(state.range(0))), true);
    benchmark::DoNotOptimize(filled);
    for (auto _ : state) {
        auto entries = orvex::scanDirectory(folder.path(), true);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanDirectory)->Arg(1000)->Unit(benchmark::kMillisecond);

// The share of the scan that is decoding, for comparison.
void BM_DecodeOnly(benchmark::State& state) {
    const QByteArray bytes = orvex::configFile::encode(orvex::Instrument().getSettings());
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            auto snapshot = orvex::configFile::decode(bytes);
            benchmark::DoNotOptimize(snapshot);
        }
    }
}
BENCHMARK(BM_DecodeOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
