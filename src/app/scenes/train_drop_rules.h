#pragma once

#include <QPointF>
#include <array>
#include <optional>
#include <vector>

namespace orvex {

// The rules by which the train screen reads a touch and places a dropped tile.

// While the tile has moved no further than this from where the touch began the touch is a tap:
// the squared distance in screen units against the tile width unit `tileW`.
bool stillATap(QPointF start, QPointF now, double tileW);

// The list position (from 1) that a tile dropped at dropX takes, given the centres' x of the
// list tiles in list order. The end of the list unless a tile lies right of the drop point:
// in a list of fewer than ten the first such tile; in a longer one the first such tile of the
// upper row (positions 1 to 10) or of the lower row (11 on), as the drop is in the upper or the
// lower half of the slots.
int listInsertPosition(const std::vector<double>& tileX, double dropX, bool upperHalf);

// The index of the centre nearest to point, keeping the first of equal distances; only centres
// closer than `within` count.
std::optional<int> nearestTile(const std::vector<QPointF>& centres, QPointF point, double within);

// The event (1 to 20) that an event list entry names. Empty places are 0 or below; an entry
// that is not a whole number from 1 to 20 names no event either.
std::optional<int> eventOfEntry(double entry);

// The event list entries for these events in order, -1 for the places after them.
std::array<double, 20> mixedEntries(const std::vector<int>& events);

}  // namespace orvex
