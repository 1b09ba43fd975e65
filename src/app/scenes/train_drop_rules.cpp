/*
 * Pure functions that turn touch points and list entries into taps, tile positions and event
 * numbers; they keep no state.
 */
#include "app/scenes/train_drop_rules.h"

#include <cmath>

namespace orvex {

// Comparing squares avoids a root: with a tileW of 64 the touch may stray 8 units.
bool stillATap(QPointF start, QPointF now, double tileW) {
    const QPointF d = now - start;
    return d.x() * d.x() + d.y() * d.y() <= tileW;
}

int listInsertPosition(const std::vector<double>& tileX, double dropX, bool upperHalf) {
    const int n = static_cast<int>(tileX.size());
    int first = 1;
    int last = n;
    if (n >= 10) {
        // With exactly ten tiles, a drop in the lower half gives the empty range 11 to 10, so the
        // tile goes to the end, position 11.
        first = upperHalf ? 1 : 11;
        last = upperHalf ? 10 : n;
    }
    for (int p = first; p <= last; ++p) {
        if (tileX[size_t(p - 1)] > dropX) return p;
    }
    return n + 1;
}

std::optional<int> nearestTile(const std::vector<QPointF>& centres, QPointF point, double within) {
    std::optional<int> nearest;
    double best = within;
    for (size_t i = 0; i < centres.size(); ++i) {
        const double distance = std::hypot(centres[i].x() - point.x(), centres[i].y() - point.y());
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

std::optional<int> eventOfEntry(double entry) {
    // Written as a negated range so that NaN is refused too.
    if (!(entry >= 1 && entry <= 20) || entry != std::floor(entry)) return std::nullopt;
    return static_cast<int>(entry);
}

std::array<double, 20> mixedEntries(const std::vector<int>& events) {
    std::array<double, 20> entries;
    entries.fill(-1);
    // Events beyond the twentieth are dropped.
    for (size_t i = 0; i < events.size() && i < entries.size(); ++i) entries[i] = events[i];
    return entries;
}

}  // namespace orvex
