/*
 * Turns a pulse's times and amplitudes into draggable handles on the chart, and turns the handles'
 * positions back into values. handlePoints lists the points, chartPoint scales them, and
 * placeHandles and fitHandles make the boxes. During a drag, moveHandle asks dragAxes what may
 * move, places the grabbed handle and lets the routine for the pulse shape limit it and bring its
 * linked handles along. The caller then runs fitHandles, because mid handles serve as limits for
 * the next move, and readBack measures the distances. No state is held here: the caller keeps the
 * present set and the one from the press.
 */
#include "app/charts/chart_handles.h"

#include <algorithm>
#include <cmath>

#include "core/format/value_format.h"
#include "core/protocol/limits.h"

namespace orvex {

namespace {

// A limit that a handle already beyond it (a pulse longer than its period) may move back
// toward but not further past.
double within(double value, double low, double high, double now) {
    // Widening the range by `now` also keeps the lower bound at or below the upper, as std::clamp
    // requires, even if low exceeds high. With limits 0 and 10 and a handle at 14, it may go to 12
    // but not to 15.
    return std::clamp(value, std::min(low, now), std::max(high, now));
}

bool oneOf(int id, std::initializer_list<int> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// 1-based access to the handle set.
struct Handles {
    // A reference, so a Handles passed by value still writes to the caller's set.
    HandleSet& set;
    double& x(int n) { return set[size_t(n - 1)].centre.rx(); }
    double& y(int n) { return set[size_t(n - 1)].centre.ry(); }
    void setX(std::initializer_list<int> ids, double value) {
        for (int n : ids) x(n) = value;
    }
    void setY(std::initializer_list<int> ids, double value) {
        for (int n : ids) y(n) = value;
    }
};

double pressX(const HandleSet& atPress, int n) {
    return atPress[size_t(n - 1)].centre.x();
}
double pressY(const HandleSet& atPress, int n) {
    return atPress[size_t(n - 1)].centre.y();
}

// Handles 5 to 7 share the height of the top, and 7 to 9 share the time of the trailing edge. The
// edge stops at handle 6, the middle of the top, so one move can at most halve the duration; once
// the fit has centred 6 again, the next move can go further.
void moveMonophasic(int id, double nx, double ny, double now, Handles h) {
    if (oneOf(id, {5, 6})) h.setY({5, 6, 7}, ny);
    if (oneOf(id, {7, 8, 9})) h.setX({7, 8, 9}, within(nx, h.x(6), h.x(11), now));
    if (id == 7) h.setY({5, 6, 7}, ny);
}

// Handle 10, the middle of the interval, is the limit for both phases, which keeps them from
// crossing. Moving 11 to 13 leaves 15 to 17 in place, so the interval grows by what the second
// phase loses.
void movePhases(int id, double nx, double ny, double now, Handles h) {
    if (oneOf(id, {5, 6})) h.setY({5, 6, 7}, ny);
    if (oneOf(id, {7, 8, 9})) h.setX({7, 8, 9}, within(nx, h.x(6), h.x(10), now));
    if (id == 7) h.setY({5, 6, 7}, ny);
    if (oneOf(id, {11, 12, 13})) h.setX({11, 12, 13}, within(nx, h.x(10), h.x(14), now));
    if (oneOf(id, {13, 14, 15})) h.setY({13, 14, 15}, ny);
    if (oneOf(id, {15, 16, 17})) h.setX({15, 16, 17}, within(nx, h.x(14), h.x(18), now));
}

// The second phase of a biphasic pulse mirrors the first: dragging either phase changes D1, I
// and A1, and the interval stays centred on handle 10.
void mirrorBiphasic(int id, Handles h) {
    // Amplitude zero lies at y 0, so negating y mirrors the height. Subtracting from 0.0 gives a
    // plain 0 where a unary minus would give negative zero.
    if (oneOf(id, {5, 6, 7})) h.setY({13, 14, 15}, 0.0 - h.y(5));
    if (oneOf(id, {13, 14, 15})) h.setY({5, 6, 7}, 0.0 - h.y(13));
    // Runs after movePhases, so it mirrors a position that is already limited: with 7 at 100 and
    // 10 at 120, the second phase starts at 140.
    if (oneOf(id, {7, 8, 9})) h.setX({11, 12, 13}, h.x(10) + (h.x(10) - h.x(7)));
    if (oneOf(id, {11, 12, 13})) h.setX({7, 8, 9}, h.x(10) - (h.x(11) - h.x(10)));
    if (oneOf(id, {15, 16, 17})) {
        // Dragging the pulse's end keeps the interval and splits the change between both phases.
        // With 7, 10, 11 and 15 at 100, 120, 140 and 240, moving 15 to 260 gives c = 130 and d =
        // 20: both phases last 110 and the interval stays 40. d must be read before handle 10
        // moves.
        const double c = (h.x(15) + h.x(1)) / 2;
        const double d = h.x(10) - h.x(7);
        h.setX({7, 8, 9}, c - d);
        h.x(10) = c;
        h.setX({11, 12, 13}, c + d);
    }
}

void moveRamp(int id, double nx, double ny, double now, const HandleSet& atPress, Handles h) {
    switch (id) {
        case 5:
            h.x(5) = within(nx, h.x(3), h.x(7), now);
            h.y(5) = ny;
            break;
        case 7:
            h.x(7) = within(nx, h.x(5), h.x(9), now);
            h.y(7) = ny;
            break;
        case 9:
            h.x(9) = within(nx, h.x(7), h.x(11), now);
            break;
        case 6: {
            // Both peaks shift together: D1 and D2 trade, the middle slope keeps its length.
            const double shift = within(nx - pressX(atPress, 6), h.x(3) - pressX(atPress, 5),
                                        pressX(atPress, 9) - pressX(atPress, 7), 0);
            // Measured from the press, so the moves of one drag don't add up. With 3, 5, 7 and 9
            // pressed at 0, 100, 140 and 240, the shift may run from -100 to 100; a shift of 30
            // makes D1 130 and D2 70.
            h.x(5) = pressX(atPress, 5) + shift;
            h.x(7) = pressX(atPress, 7) + shift;
            break;
        }
        case 8: {
            // The last slope shifts whole: only the interval changes.
            const double shift =
                within(nx - pressX(atPress, 8), pressX(atPress, 5) - pressX(atPress, 7),
                       pressX(atPress, 11) - pressX(atPress, 9), 0);
            // The shift stops where 7 would meet 5 or 9 would meet 11. Handle 8 itself still
            // stands at the unlimited position until the fit centres it.
            h.x(7) = pressX(atPress, 7) + shift;
            h.x(9) = pressX(atPress, 9) + shift;
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Must match the number of points handlePoints returns, since readBack compares against it.
int handleCount(PulseType type) {
    return type == PulseType::Biphasic || type == PulseType::Asymm ? 19 : 11;
}

std::vector<QPointF> handlePoints(const PulseValues& p) {
    const double P = shownSpan(p);
    const double D1 = p.Dur1;
    const double I = p.Intr;
    const double A1 = p.Amp1;
    if (p.type == PulseType::Ramp) {
        const double D2 = p.Dur2;
        const double A2 = p.Amp2;
        // Three handles at the origin keep the corners on odd numbers and the slope bars on even
        // ones, as fitHandles expects.
        return {{0, 0},
                {0, 0},
                {0, 0},
                {D1 / 2, A1 / 2},
                {D1, A1},
                {D1 + I / 2, (A1 + A2) / 2},
                {D1 + I, A2},
                {D1 + I + D2 / 2, A2 / 2},
                {D1 + I + D2, 0},
                {(D1 + I + D2 + P) / 2, 0},
                {P, 0}};
    }
    std::vector<QPointF> points = {{0, 0},       {0, 0},   {0, 0},       {0, A1 / 2}, {0, A1},
                                   {D1 / 2, A1}, {D1, A1}, {D1, A1 / 2}, {D1, 0}};
    if (p.type == PulseType::Monophasic) {
        points.insert(points.end(), {{(D1 + P) / 2, 0}, {P, 0}});
        return points;
    }
    const bool mirrored = p.type == PulseType::Biphasic;
    // A biphasic second phase is derived from the first; the stored Dur2 and Amp2 are not used for
    // it.
    const double E = mirrored ? D1 : p.Dur2;
    const double L = mirrored ? 0.0 - A1 : p.Amp2;
    const double s = D1 + I;
    // With D1 = 100, I = 40, E = 100 and P = 1000, handle 10 lies at 120, 11 at 140, 15 at 240 and
    // 18 at 620.
    points.insert(points.end(), {{D1 + I / 2, 0},
                                 {s, 0},
                                 {s, L / 2},
                                 {s, L},
                                 {s + E / 2, L},
                                 {s + E, L},
                                 {s + E, L / 2},
                                 {s + E, 0},
                                 {(s + E + P) / 2, 0},
                                 {P, 0}});
    return points;
}

QPointF chartPoint(QPointF timeAmplitude, const ChartFrame& frame) {
    return {timeAmplitude.x() * frame.timeScale - frame.width / 2,
            0.0 - timeAmplitude.y() * frame.ampScale};
}

HandleSet placeHandles(const PulseValues& pulse, const ChartFrame& frame) {
    HandleSet handles;
    for (QPointF point : handlePoints(pulse)) {
        handles.push_back({chartPoint(point, frame), frame.side, frame.side});
    }
    // Only after the last point is in place, because each bar is sized from the neighbours on both
    // sides.
    fitHandles(pulse.type, handles, frame.side);
    return handles;
}

void fitHandles(PulseType type, HandleSet& handles, double side) {
    const auto length = [side](double a, double b) {
        // With a side of 20, a segment of 100 gets a bar of 80, which leaves half a side free at
        // each end for the corner handles; a segment of 30 gets 20, not 10.
        return std::max(std::abs(b - a) - side, side);
    };
    const int count = int(handles.size());
    // Even handles are the bars. Stopping below count ensures that each has a neighbour after it.
    for (int n = 2; n < count; n += 2) {
        HandleBox& bar = handles[size_t(n - 1)];
        const QPointF before = handles[size_t(n - 2)].centre;
        const QPointF after = handles[size_t(n)].centre;
        if (type == PulseType::Ramp) {
            bar.centre = (before + after) / 2;
            bar.w = length(before.x(), after.x());
            bar.h = length(before.y(), after.y());
        } else if (n % 4 == 2) {  // 2, 6, 10, 14, 18 lie along a level
            bar.centre.setX((before.x() + after.x()) / 2);
            bar.w = length(before.x(), after.x());
            bar.h = side;
        } else {  // 4, 8, 12, 16 lie along an edge
            bar.centre.setY((before.y() + after.y()) / 2);
            bar.w = side;
            bar.h = length(before.y(), after.y());
        }
    }
}

// Handles not listed, such as the baseline ones and handle 10, get neither axis, and moveHandle
// then ignores them.
DragAxes dragAxes(PulseType type, int id) {
    switch (type) {
        case PulseType::Monophasic:
            if (oneOf(id, {5, 6})) return {false, true};
            if (id == 7) return {true, true};
            if (oneOf(id, {8, 9})) return {true, false};
            return {};
        case PulseType::Biphasic:
        case PulseType::Asymm:
            if (oneOf(id, {5, 6, 14})) return {false, true};
            if (oneOf(id, {7, 13, 15})) return {true, true};
            if (oneOf(id, {8, 9, 11, 12, 16, 17})) return {true, false};
            return {};
        case PulseType::Ramp:
            if (oneOf(id, {5, 7})) return {true, true};
            if (oneOf(id, {6, 8, 9})) return {true, false};
            return {};
    }
    return {};
}

void moveHandle(PulseType type, int id, QPointF wanted, const HandleSet& atPress,
                HandleSet& handles, const ChartFrame& frame) {
    const DragAxes axes = dragAxes(type, id);
    // The id is checked before either set is indexed with it, and the two sets must number their
    // handles alike.
    if (axes.fixed() || id < 1 || id > int(handles.size()) || atPress.size() != handles.size()) {
        return;
    }
    // A locked axis keeps its position from the press. Height is limited to the box here; time is
    // limited later by the routine for the shape.
    const double nx = axes.x ? wanted.x() : pressX(atPress, id);
    const double ny =
        axes.y ? std::clamp(wanted.y(), -frame.height / 2, frame.height / 2) : pressY(atPress, id);
    Handles h{handles};
    // Must be read before the handle is overwritten, since within() needs the position it is
    // coming from.
    const double now = h.x(id);
    // The handle itself first; its followers and limits below may correct it.
    h.x(id) = nx;
    h.y(id) = ny;
    switch (type) {
        case PulseType::Monophasic:
            moveMonophasic(id, nx, ny, now, h);
            break;
        case PulseType::Biphasic:
            movePhases(id, nx, ny, now, h);
            mirrorBiphasic(id, h);
            break;
        case PulseType::Asymm:
            movePhases(id, nx, ny, now, h);
            break;
        case PulseType::Ramp:
            moveRamp(id, nx, ny, now, atPress, h);
            break;
    }
}

PulseValues readBack(const HandleSet& handles, const PulseValues& current, bool currentMode,
                     const ChartFrame& frame) {
    if (int(handles.size()) != handleCount(current.type)) return current;
    const auto x = [&](int n) { return handles[size_t(n - 1)].centre.x(); };
    const auto y = [&](int n) { return handles[size_t(n - 1)].centre.y(); };
    const auto time = [&](int from, int to, double value) {
        return calcTime(x(from), x(to), value, {frame.timeScale, frame.timeStep});
    };
    const auto amplitude = [&](int n, double value) {
        return limits::clampAmplitude(
            calcAmplitude(y(n), y(1), value, {frame.ampScale, frame.ampStep}), currentMode);
    };
    // Starting from a copy keeps Period and the values that the shape does not measure.
    PulseValues v = current;
    switch (current.type) {
        case PulseType::Monophasic:
            v.Dur1 = time(5, 7, v.Dur1);
            v.Amp1 = amplitude(6, v.Amp1);
            break;
        case PulseType::Biphasic:
            v.Dur1 = time(5, 7, v.Dur1);
            v.Intr = time(9, 11, v.Intr);
            v.Amp1 = amplitude(6, v.Amp1);
            // Copied after snapping and clamping, so the two phases match exactly.
            v.Dur2 = v.Dur1;
            v.Amp2 = 0.0 - v.Amp1;
            break;
        case PulseType::Asymm:
            v.Dur1 = time(5, 7, v.Dur1);
            v.Intr = time(9, 11, v.Intr);
            v.Dur2 = time(13, 15, v.Dur2);
            v.Amp1 = amplitude(6, v.Amp1);
            v.Amp2 = amplitude(14, v.Amp2);
            break;
        case PulseType::Ramp:
            // A ramp's first slope runs from handle 3 to 5, whereas in the other shapes 5 already
            // stands at time 0.
            v.Dur1 = time(3, 5, v.Dur1);
            v.Intr = time(5, 7, v.Intr);
            v.Dur2 = time(7, 9, v.Dur2);
            v.Amp1 = amplitude(5, v.Amp1);
            v.Amp2 = amplitude(7, v.Amp2);
            break;
    }
    return v;
}

}  // namespace orvex
