#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/model/point_list.h"

namespace orvex {

class Instrument;

// A stretch of a panel's time axis with its label: a pulse's phase on an event panel, an
// event's pulses on the train panel.
struct FigureSpan {
    double from = 0;
    double to = 0;
    QString label;
    bool problem = false;
};

// One panel of the figure: the whole stimulus, or one pulse of a played event.
struct FigurePanel {
    QString name;      // "Train", "Event 2"
    QString title;     // the caption, without its panel letter
    PointList points;  // the outline as the instrument plays it, as the screens draw it
    PointList asSet;   // a pulse its period cuts short: the whole pulse as set, else empty
    double timeStart = 0;
    double timeEnd = 0;
    double ampMin = 0;  // the amplitude range always holds 0
    double ampMax = 0;
    std::vector<FigureSpan> spans;
    // Where the period ends inside an event panel (red when it cuts the pulse).
    std::vector<double> periodEnds;
    bool problem = false;
};

std::vector<FigurePanel> figurePanels(const Instrument& instrument);

// Sizes are those of the print: points of 1/72 inch, for a figure `widthMm` wide (a single
// journal column is about 85 mm).
inline constexpr double kFigureWidthMm = 85;
inline constexpr double kMinFigureWidthMm = 40;
inline constexpr double kMaxFigureWidthMm = 500;

struct FigureOptions {
    double widthMm = kFigureWidthMm;
    // Text as outlines of the built-in typeface, so the figure looks the same everywhere;
    // otherwise as text elements, for a renderer that holds the typeface itself.
    bool textAsPaths = true;
};

// A to-scale figure: the train panel over one panel per played event, each with a time and
// an amplitude axis, and the timing problems in red above them.
QByteArray figureSvg(const Instrument& instrument, const FigureOptions& options = {});

}  // namespace orvex
