// The file browser's whole refresh of a folder of configuration files, as the home screen does
// when the folder's listing changes (a file has come): the listing, the scan (each file's first
// line read, each configuration file that changed decoded, an instrument of the browser's own
// for each), the tiles built anew and the old list dropped with everything in it, until its
// memory is released. Apart: a first scan of the folder, which decodes every file, and the
// frame and the paint that follow a refresh. For 100, 1,000 and 10,000 files (and a tenth as many
// that the name test or the first line turns away), offscreen; rounds interleave the sizes, and
// each size prints its median, min and max beside the goal (1,000 files within 100 ms).
// `--rounds N` sets the rounds (default 7, at least 3).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "app/app_data.h"
#include "app/browser/file_view.h"
#include "app/layout_metrics.h"
#include "core/files/config_file.h"
#include "core/files/directory_scan.h"
#include "core/model/instrument.h"
#include "display/group.h"
#include "display/stage.h"

namespace {

using namespace orvex;

constexpr double kGoalMs = 100;
constexpr int kGoalFiles = 1000;
constexpr int kLeftFiles = 5000;  // a long folder left for another

void fillFolder(const QString& folder, int files) {
    Instrument instrument;
    for (int i = 0; i < files; ++i) {
        instrument.Description = QString("Protocol %1").arg(i);
        instrument.Train.setDelay(1000 + i);
        QFile file(QDir(folder).filePath(QString("p%1.orvexq7").arg(i)));
        if (file.open(QIODevice::WriteOnly))
            file.write(configFile::encode(instrument.getSettings()));
    }
    // Others that only the name test or the first line turns away.
    for (int i = 0; i < files / 10; ++i) {
        QFile other(QDir(folder).filePath(QString("note%1.orvexq7").arg(i)));
        if (other.open(QIODevice::WriteOnly)) other.write(QByteArray(20000, 'x'));
        QFile text(QDir(folder).filePath(QString("readme%1.txt").arg(i)));
        if (text.open(QIODevice::WriteOnly)) text.write("text");
    }
}

void runEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

struct Round {
    double refreshMs = 0;  // listing, scan, tiles and the old list dropped
    double scanMs = 0;     // a first scan of the folder, with nothing decoded before
    double frameMs = 0;    // the frame and the paint after it
    int tiles = 0;
};

struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// A browser showing the folder where the home screen shows it, listed and drawn once.
FileView* showFolder(Stage& stage, const QString& folder) {
    FileView::Options options;
    options.x = 0.365 * 1200;
    options.y = 0.525 * 800;
    options.width = 0.725 * 1200;
    options.height = 0.6 * 800;
    options.directory = folder;
    options.withFolders = [] { return false; };
    FileView* view = stage.root().add<FileView>(std::move(options));
    view->scanDirectory();
    view->generateView();
    stage.clock().advance(FrameClock::kFrameMs);
    runEvents();
    return view;
}

// A browser showing the folder, as the home screen shows it, then refreshed once: timed from
// the listing to the release of the old list's memory, then the frame and paint after it.
Round refreshOnce(Stage& stage, const QString& folder) {
    FileView* view = showFolder(stage, folder);

    // The home screen refreshes when the listing changes: a file has come.
    static int added = 0;
    Instrument instrument;
    instrument.Description = "Arrived";
    QFile arrived(QDir(folder).filePath(QString("arrived%1.orvexq7").arg(++added)));
    if (arrived.open(QIODevice::WriteOnly))
        arrived.write(configFile::encode(instrument.getSettings()));
    arrived.close();

    Round round;
    const qint64 paintedBefore = stage.paintNanoseconds();
    QElapsedTimer clock;
    clock.start();
    if (const auto listing = directoryListing(folder)) view->oldListing = *listing;
    view->regenerateView(folder);
    // The old tiles go once the event is over, the old list over the frames that follow.
    runEvents();
    while (view->retiringCount() > 0) {
        stage.clock().advance(FrameClock::kFrameMs);
        runEvents();
    }
    const double painted = double(stage.paintNanoseconds() - paintedBefore) / 1e6;
    round.refreshMs = double(clock.nsecsElapsed()) / 1e6 - painted;
    round.tiles = view->count();
    clock.restart();
    stage.clock().advance(FrameClock::kFrameMs);
    runEvents();
    round.frameMs = double(clock.nsecsElapsed()) / 1e6 + painted;

    view->removeSelf();
    runEvents();
    QFile::remove(arrived.fileName());
    clock.restart();
    const auto scanned = scanDirectory(folder, false);
    Q_UNUSED(scanned);
    round.scanMs = double(clock.nsecsElapsed()) / 1e6;
    return round;
}

// A browser showing a full folder, then another, empty one chosen, as a tap on another
// location does: timed until the old list's memory is released.
struct Leave {
    double ms = 0;            // until the empty folder shows
    int frames = 0;           // the frames that release the old list after it
    double worstFrameMs = 0;  // the slowest of them
};

Leave leaveOnce(Stage& stage, const QString& full, const QString& empty) {
    FileView* view = showFolder(stage, full);
    QElapsedTimer clock;
    clock.start();
    view->regenerateView(empty);
    runEvents();
    Leave leave;
    leave.ms = double(clock.nsecsElapsed()) / 1e6;
    // The old list goes a little each frame: those frames count too.
    while (view->retiringCount() > 0) {
        clock.restart();
        stage.clock().advance(FrameClock::kFrameMs);
        runEvents();
        leave.worstFrameMs = std::max(leave.worstFrameMs, double(clock.nsecsElapsed()) / 1e6);
        ++leave.frames;
    }
    view->removeSelf();
    runEvents();
    return leave;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    int rounds = 7;
    const QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf("--rounds"); at >= 0 && at + 1 < args.size())
        rounds = std::max(3, args[at + 1].toInt());

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("ORVEXQ7_DOCUMENTS_DIR", home.path().toUtf8());
    Stage stage(QSize(1200, 800));
    stage.view()->resize(1200, 800);
    stage.view()->show();
    setLayoutMetrics(appData(), 1200, 800);

    const std::vector<int> sizes = {100, 1000, 10000};
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    for (int files : sizes) {
        folders.push_back(std::make_unique<QTemporaryDir>());
        fillFolder(folders.back()->path(), files);
    }
    std::map<int, std::vector<Round>> results;
    for (size_t i = 0; i < sizes.size(); ++i) refreshOnce(stage, folders[i]->path());  // warm-up
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < sizes.size(); ++i)
            results[sizes[i]].push_back(refreshOnce(stage, folders[i]->path()));
    }

    std::printf(
        "the file browser's whole refresh (listing, scan, tiles, the old list dropped), "
        "%d rounds, offscreen\n",
        rounds);
    int status = 0;
    for (int files : sizes) {
        std::vector<double> refresh, scan, frame;
        for (const Round& round : results[files]) {
            refresh.push_back(round.refreshMs);
            scan.push_back(round.scanMs);
            frame.push_back(round.frameMs);
            if (round.tiles != files + 1) status = 1;
        }
        const Spread whole = spreadOf(refresh);
        const Spread scanned = spreadOf(scan);
        const Spread next = spreadOf(frame);
        std::printf(
            "  %5d files  refresh median %8.1f ms  min %8.1f  max %8.1f   (a first scan %7.1f; "
            "the frame and paint after it %6.1f)",
            files, whole.median, whole.min, whole.max, scanned.median, next.median);
        if (files == kGoalFiles)
            std::printf("  goal <= %.0f ms %s", kGoalMs, whole.median <= kGoalMs ? "ok" : "MISSED");
        std::printf("\n");
    }
    // Leaving a long folder for an empty one.
    QTemporaryDir full, empty;
    fillFolder(full.path(), kLeftFiles);
    leaveOnce(stage, full.path(), empty.path());  // warm-up
    std::vector<double> leaving;
    int releaseFrames = 0;
    double worstRelease = 0;
    for (int r = 0; r < rounds; ++r) {
        const Leave leave = leaveOnce(stage, full.path(), empty.path());
        leaving.push_back(leave.ms);
        releaseFrames = std::max(releaseFrames, leave.frames);
        worstRelease = std::max(worstRelease, leave.worstFrameMs);
    }
    const Spread left = spreadOf(leaving);
    std::printf(
        "  leaving a folder of %d files for an empty one: median %6.1f ms  min %6.1f  max %6.1f"
        "  goal <= %.0f ms %s\n",
        kLeftFiles, left.median, left.min, left.max, kGoalMs,
        left.median <= kGoalMs ? "ok" : "MISSED");
    std::printf("    then the old list released over %d frames, the slowest %.1f ms\n",
                releaseFrames, worstRelease);
    if (status != 0) std::fprintf(stderr, "a refresh did not list every file\n");
    return status;
}
