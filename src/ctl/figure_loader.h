#pragma once

#include <QString>

#include "ctl/figure_module_api.h"

namespace orvex {

// The figure module beside the tool, loaded on first use; null entries and a reason when it
// could not be loaded (or the build has none).
struct FigureModule {
    FigureApplicationEntry application = nullptr;
    FigurePngEntry png = nullptr;
    FigurePdfEntry pdf = nullptr;
    QString problem;
};

const FigureModule& figureModule();

}  // namespace orvex
