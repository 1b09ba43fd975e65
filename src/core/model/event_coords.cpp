#include "core/model/event.h"

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Outlines are redrawn every frame, so one event never draws more than this many shapes.
constexpr double kMaxShapes = 100;

enum class Shape { None, Monophasic, Biphasic, Asymm, Ramp };

Shape shapeOf(const std::optional<QString>& type) {
    if (!type) return Shape::None;
    if (*type == u"monophasic") return Shape::Monophasic;
    if (*type == u"biphasic") return Shape::Biphasic;
    if (*type == u"asymm") return Shape::Asymm;
    if (*type == u"ramp") return Shape::Ramp;
    return Shape::None;
}

// Whole shapes only: a count read from a file may be fractional, zero or negative.
int shapeCount(double quantity) {
    if (!(quantity >= 1)) return 0;
    return int(std::floor(std::min(quantity, kMaxShapes)));
}

// One shape starting at the list's last x; a phase longer than the period is cut at the period.
void appendShape(PointList& list, const Event& event, Shape shape, double offset, double base) {
    const double t0 = list.lastX();
    const double P = event.Period;
    const double D1 = event.Dur1;
    const double I = event.Intr;
    const double D2 = event.Dur2;
    const double a1 = event.Amp1 + offset;
    const double a2 = event.Amp2 + offset;
    const double mirrored = offset - event.Amp1;  // the biphasic second phase mirrors the first

    // The first phase of the monophasic and biphasic shapes, cut at the period.
    const auto firstPhase = [&] {
        list.append(t0, a1);
        if (D1 <= P) {
            list.append(t0 + D1, a1);
            list.append(t0 + D1, base);
        } else {
            list.append(t0 + P, a1);
        }
    };

    switch (shape) {
        case Shape::Monophasic:
            firstPhase();
            break;
        case Shape::Biphasic:
            firstPhase();
            if (D1 + I <= P) {
                list.append(t0 + D1 + I, base);
                list.append(t0 + D1 + I, mirrored);
            } else {
                list.append(t0 + P, base);
            }
            if (2 * D1 + I <= P) {
                list.append(t0 + 2 * D1 + I, mirrored);
                list.append(t0 + 2 * D1 + I, base);
            } else {
                list.append(t0 + P, mirrored);
            }
            break;
        case Shape::Asymm:
            list.append(t0, a1);
            if (D1 <= P) {
                list.append(t0 + D1, a1);
                list.append(t0 + D1, base);
            }
            if (D1 + I <= P) {
                list.append(t0 + D1 + I, base);
                list.append(t0 + D1 + I, a2);
            }
            if (D1 + I + D2 <= P) {
                list.append(t0 + D1 + I + D2, a2);
                list.append(t0 + D1 + I + D2, base);
            } else {
                list.append(t0 + P, a2);
            }
            break;
        case Shape::Ramp:
            // Rises in a straight line from the baseline point the previous shape ended on.
            if (D1 <= P) list.append(t0 + D1, a1);
            if (D1 + I <= P) list.append(t0 + D1 + I, a2);
            list.append(D1 + I + D2 <= P ? t0 + D1 + I + D2 : t0 + P, base);
            break;
        case Shape::None:
            return;
    }
    list.append(t0 + P, base);
}

}  // namespace

PointList Event::getCoords(const EventCoordsOptions& options, PointList* coords) const {
    const double base = options.offset + options.hold;
    PointList fresh;
    PointList& list = coords ? *coords : fresh;
    if (!coords) list.append(0, base);

    if (options.getDelay) list.append(list.lastX() + Delay, base);
    int count = 1;
    if (options.getFull) {
        count = shapeCount(Quantity);
        list.append(list.lastX(), base);
    }

    const Shape shape = shapeOf(Type);
    if (shape != Shape::None) {
        for (int k = 0; k < count; ++k) appendShape(list, *this, shape, options.offset, base);
    }
    return list;
}

}  // namespace orvex
