#include "ctl/ctl_describe.h"

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/model/instrument.h"
#include "core/model/timing_check.h"
#include "core/notebook/json_output.h"
#include "core/notebook/stimulus_description.h"
#include "core/notebook/stimulus_figure.h"
#include "ctl/ctl_request.h"

namespace orvex {

namespace {

// A configuration file, or the bare settings record the application keeps (its shipped and
// temporary settings have no header).
std::optional<SettingsSnapshot> readSnapshot(const QString& path, QString* problem) {
    if (auto snapshot = configFile::read(path, problem)) return snapshot;
    if (auto record = jsonStore::loadTable(path); record && record->contains("Train"))
        return SettingsSnapshot::fromJson(*record);
    return std::nullopt;
}

std::unique_ptr<Instrument> readInstrument(const QString& path, QTextStream& err) {
    QString problem;
    const std::optional<SettingsSnapshot> snapshot = readSnapshot(path, &problem);
    if (!snapshot) {
        err << path << ": " << (problem.isEmpty() ? "not a configuration file" : problem)
            << Qt::endl;
        return nullptr;
    }
    return describedInstrument(*snapshot);
}

}  // namespace

int runDescribe(const DescribeRequest& request, QTextStream& out, QTextStream& err,
                const PngRenderer& renderPng, const PdfRenderer& renderPdf) {
    if (!request.table.isEmpty() && request.table != u"md" && request.table != u"csv") {
        err << "--table takes md or csv" << Qt::endl;
        return int(CtlExit::Usage);
    }
    if ((!request.png.isEmpty() && !renderPng) || (!request.pdf.isEmpty() && !renderPdf)) {
        err << "this build cannot write PNG or PDF figures" << Qt::endl;
        return int(CtlExit::Usage);
    }
    const std::unique_ptr<Instrument> instrument = readInstrument(request.file, err);
    if (!instrument) return int(CtlExit::NotConfigurationFile);
    // Before anything else, so that no one takes the paragraph or the figure for what plays.
    for (const QString& problem : problemTexts(timingProblems(*instrument)))
        err << "warning: " << problem << Qt::endl;
    out << methodsParagraph(*instrument) << Qt::endl;
    if (!request.table.isEmpty()) {
        const auto rows = parameterRows(*instrument);
        out << Qt::endl << (request.table == u"md" ? markdownTable(rows) : csvTable(rows));
        out.flush();
    }
    if (request.svg.isEmpty() && request.png.isEmpty() && request.pdf.isEmpty())
        return int(CtlExit::Ok);

    FigureOptions options;
    options.widthMm = request.widthMm;
    const QByteArray svg = figureSvg(*instrument, options);
    if (!request.svg.isEmpty()) {
        if (const auto written = jsonStore::writeFileWhole(request.svg, svg); !written) {
            err << "cannot write " << request.svg << ": " << written.error << Qt::endl;
            return int(CtlExit::CannotWrite);
        }
    }
    if (!request.png.isEmpty() && !renderPng(svg, request.png, request.pngWidth)) {
        err << "cannot write " << request.png << Qt::endl;
        return int(CtlExit::CannotWrite);
    }
    if (!request.pdf.isEmpty()) {
        // Text stays text in the PDF, in the typeface the renderer embeds.
        options.textAsPaths = false;
        if (!renderPdf(figureSvg(*instrument, options), request.pdf)) {
            err << "cannot write " << request.pdf << Qt::endl;
            return int(CtlExit::CannotWrite);
        }
    }
    return int(CtlExit::Ok);
}

int runCheck(const QString& file, bool json, QTextStream& out, QTextStream& err) {
    const std::unique_ptr<Instrument> instrument = readInstrument(file, err);
    if (!instrument) return int(CtlExit::NotConfigurationFile);
    const std::vector<TimingProblem> problems = timingProblems(*instrument);
    if (json) {
        out << QString::fromUtf8(jsonOutput::line(jsonOutput::timingProblems(problems)));
    } else {
        for (const QString& problem : problemTexts(problems)) out << problem << "\n";
    }
    out.flush();
    return int(problems.empty() ? CtlExit::Ok : CtlExit::TimingProblems);
}

}  // namespace orvex
