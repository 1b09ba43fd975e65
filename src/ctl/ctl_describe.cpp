#include "ctl/ctl_describe.h"

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/model/instrument.h"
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

}  // namespace

int runDescribe(const DescribeRequest& request, QTextStream& out, QTextStream& err,
                const PngRenderer& renderPng) {
    if (!request.table.isEmpty() && request.table != u"md" && request.table != u"csv") {
        err << "--table takes md or csv" << Qt::endl;
        return int(CtlExit::Usage);
    }
    if (!request.png.isEmpty() && !renderPng) {
        err << "this build cannot write PNG figures" << Qt::endl;
        return int(CtlExit::Usage);
    }
    QString problem;
    const std::optional<SettingsSnapshot> snapshot = readSnapshot(request.file, &problem);
    if (!snapshot) {
        err << request.file << ": " << (problem.isEmpty() ? "not a configuration file" : problem)
            << Qt::endl;
        return int(CtlExit::NotConfigurationFile);
    }
    const std::unique_ptr<Instrument> instrument = describedInstrument(*snapshot);
    out << methodsParagraph(*instrument) << Qt::endl;
    if (!request.table.isEmpty()) {
        const auto rows = parameterRows(*instrument);
        out << Qt::endl << (request.table == u"md" ? markdownTable(rows) : csvTable(rows));
        out.flush();
    }
    if (request.svg.isEmpty() && request.png.isEmpty()) return int(CtlExit::Ok);

    const QByteArray svg = figureSvg(*instrument);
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
    return int(CtlExit::Ok);
}

}  // namespace orvex
