#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/model/point_list.h"

namespace orvex {

class Instrument;

// One panel of the figure: the whole train, or one played event as its train plays it.
struct FigurePanel {
    QString title;
    PointList points;  // the outline the screens draw
    double timeEnd = 0;
    double ampMin = 0;  // the amplitude range always holds 0
    double ampMax = 0;
};

std::vector<FigurePanel> figurePanels(const Instrument& instrument);

// A to-scale figure, panel under panel, with time and amplitude axes.
inline constexpr int kFigureWidth = 800;
inline constexpr int kPanelHeight = 220;
QByteArray figureSvg(const Instrument& instrument);

}  // namespace orvex
