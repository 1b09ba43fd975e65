#include "ctl/ctl_describe.h"

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/model/instrument.h"
#include "core/model/timing_check.h"
#include "core/notebook/json_output.h"
#include "core/notebook/stimulus_description.h"
#include "core/notebook/stimulus_figure.h"
#include "ctl/ctl_input.h"
#include "ctl/ctl_request.h"

namespace orvex {

namespace {

std::unique_ptr<Instrument> readInstrument(const QString& path, QTextStream& err) {
    QString problem;
    // A file of the tool's own is described without an instrument, so nothing bounds the wait.
    const std::optional<SettingsSnapshot> snapshot =
        readSettings(path, QDeadlineTimer::Forever, true, &problem, nullptr);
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
    // A table goes alone, so that whatever reads it reads nothing else.
    if (request.table == u"md")
        out << markdownTable(parameterRows(*instrument));
    else if (request.table == u"csv")
        out << csvTable(*instrument);
    else
        out << methodsParagraph(*instrument) << '\n';
    out.flush();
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
