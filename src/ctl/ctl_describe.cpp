/*
 * Turns a configuration file into a paragraph, table and figures, or into a list of its problems,
 * for the command-line tool. Both commands build an instrument from the file's snapshot and run
 * the same timing and envelope checks on it. When describing, the findings are warnings that leave
 * the exit status alone; when checking, they are the output and decide it. Results go to one
 * stream and remarks to the other, so that a script can read the results by themselves. The
 * envelope check also supplies the refusal text for settings that are about to be sent.
 */
#include "ctl/ctl_describe.h"

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "core/model/timing_check.h"
#include "core/notebook/json_output.h"
#include "core/notebook/stimulus_description.h"
#include "core/notebook/stimulus_figure.h"
#include "ctl/ctl_input.h"
#include "ctl/ctl_request.h"

namespace orvex {

namespace {

// Returns null after printing one line with the path and the reason; callers just turn that into
// an exit status. An empty reason means the contents were read but not recognised, hence the
// general wording.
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
    // An empty std::function means that this build has no such renderer. Checked before the file
    // is read, so a request that cannot be met in full prints no description and writes no figure.
    if ((!request.png.isEmpty() && !renderPng) || (!request.pdf.isEmpty() && !renderPdf)) {
        err << "this build cannot write PNG or PDF figures" << Qt::endl;
        return int(CtlExit::Usage);
    }
    const std::unique_ptr<Instrument> instrument = readInstrument(request.file, err);
    if (!instrument) return int(CtlExit::NotConfigurationFile);
    // Before anything else, so that no one takes the paragraph or the figure for what plays.
    for (const QString& problem : problemTexts(timingProblems(*instrument)))
        err << "warning: " << problem << Qt::endl;
    const EnvelopeReport envelope = checkEnvelope(*instrument);
    for (const QString& breach : breachTexts(envelope.breaches))
        err << "warning: " << breach << Qt::endl;
    // A table goes alone, so that whatever reads it reads nothing else.
    if (request.table == u"md")
        out << markdownTable(parameterRows(*instrument));
    else if (request.table == u"csv")
        out << csvTable(*instrument);
    else
        out << describedText(*instrument) << '\n';
    // Flushed before the figures are made, so the text is already out if writing one of them
    // fails.
    out.flush();
    if (request.svg.isEmpty() && request.png.isEmpty() && request.pdf.isEmpty())
        return int(CtlExit::Ok);

    FigureOptions options;
    options.widthMm = request.widthMm;
    // The same bytes serve the SVG file and the PNG, so both show the same figure. The files are
    // written in the order SVG, PNG, PDF; the first failure ends the run and leaves the earlier
    // files in place.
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
        // Drawn a second time because the text option has changed since the first drawing.
        if (!renderPdf(figureSvg(*instrument, options), request.pdf)) {
            err << "cannot write " << request.pdf << Qt::endl;
            return int(CtlExit::CannotWrite);
        }
    }
    return int(CtlExit::Ok);
}

// Shares the reading step with runDescribe(), but here the findings are the result: timing
// problems first, then envelope breaches.
int runCheck(const QString& file, bool json, QTextStream& out, QTextStream& err) {
    const std::unique_ptr<Instrument> instrument = readInstrument(file, err);
    if (!instrument) return int(CtlExit::NotConfigurationFile);
    const std::vector<TimingProblem> problems = timingProblems(*instrument);
    const EnvelopeReport envelope = checkEnvelope(*instrument);
    if (json) {
        QJsonObject object = jsonOutput::timingProblems(problems);
        const QJsonObject limits = jsonOutput::envelope(envelope);
        // Merges the envelope's keys into the timing object, so that the output is a single JSON
        // object. An equal key would replace the timing value.
        for (auto it = limits.begin(); it != limits.end(); ++it) object.insert(it.key(), *it);
        out << QString::fromUtf8(jsonOutput::line(object));
    } else {
        for (const QString& problem : problemTexts(problems)) out << problem << "\n";
        for (const QString& breach : breachTexts(envelope.breaches)) out << breach << "\n";
    }
    out.flush();
    // Said beside the output, so that a script reading it reads only problems.
    if (!envelope.set()) {
        err << "no envelope is set: no limits are checked" << Qt::endl;
    } else if (!envelope.current && envelope.limits &&
               (envelope.limits->MaxChargePerPhase || envelope.limits->MaxChargeDensity ||
                envelope.limits->MaxShannonK || envelope.limits->MaxImbalance)) {
        // Reached when an envelope is set, the mode is not a current one and at least one of the
        // four charge-based limits is given. Without this remark, a result with no breaches could
        // be read as if those limits had been checked too.
        err << "a voltage mode: only the amplitude and frequency limits apply (the charge "
               "depends on the load)"
            << Qt::endl;
    }
    // Breaches outrank timing problems: a file with both gives EnvelopeBreach, and TimingProblems
    // means that no breach was found.
    if (!envelope.breaches.empty()) return int(CtlExit::EnvelopeBreach);
    return int(problems.empty() ? CtlExit::Ok : CtlExit::TimingProblems);
}

// An empty result means no breach, so the caller may go on. Timing problems are not looked at
// here. With two breaches the text has three lines: one for each breach, then the closing
// explanation.
QString envelopeRefusal(const Instrument& settings) {
    const QStringList breaches = breachTexts(checkEnvelope(settings).breaches);
    if (breaches.isEmpty()) return {};
    return breaches.join("\n") +
           "\nnothing sent: the settings exceed the envelope (change the settings, or the "
           "envelope in the file or the lab-wide file)";
}

}  // namespace orvex
