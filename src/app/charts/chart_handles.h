#pragma once

#include <QPointF>
#include <vector>

#include "app/charts/chart_scales.h"

namespace orvex {

// The geometry of the stimulus chart's handles, apart from drawing: where each handle sits for
// an event, how a drag moves it and the handles linked to it, and which values the handles show.
// Positions are chart coordinates: relative to the box's centre, y down, time 0 at the left edge.

// One handle: its centre and its drawn size (also its touch area).
struct HandleBox {
    QPointF centre;
    double w = 0;
    double h = 0;
};
// Handle n is element n - 1.
using HandleSet = std::vector<HandleBox>;

struct ChartFrame {
    double width = 0;
    double height = 0;
    double timeScale = 1;  // content units per µs
    double ampScale = 1;   // content units per stored amplitude unit
    double side = 1;       // a handle's side
    double timeStep = 0;   // the editing steps a drag moves in
    double ampStep = 0;
};

int handleCount(PulseType type);

// The handles' points as (time, amplitude), in handle order, over the chart's shown span.
std::vector<QPointF> handlePoints(const PulseValues& pulse);
QPointF chartPoint(QPointF timeAmplitude, const ChartFrame& frame);

// Handles for the pulse, fitted.
HandleSet placeHandles(const PulseValues& pulse, const ChartFrame& frame);

// Puts the mid handles back on the middle of their neighbours and sizes every bar to the
// segment less one handle side, but never below one side either way, so that a bar over a short
// segment is still a handle a finger can hit.
void fitHandles(PulseType type, HandleSet& handles, double side);

struct DragAxes {
    bool x = false;
    bool y = false;
    bool fixed() const { return !x && !y; }
};
DragAxes dragAxes(PulseType type, int id);

// Takes handle `id` toward `wanted` within its limits and moves the handles linked to it, from
// the positions of the press and the present ones. The caller runs the fit afterwards.
void moveHandle(PulseType type, int id, QPointF wanted, const HandleSet& atPress,
                HandleSet& handles, const ChartFrame& frame);

// The values the handles show, each snapped in whole editing steps from its present value and
// kept within what the event block holds (a biphasic second phase mirrors the first).
PulseValues readBack(const HandleSet& handles, const PulseValues& current, bool currentMode,
                     const ChartFrame& frame);

}  // namespace orvex
