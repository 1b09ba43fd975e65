#pragma once

#include <QPointF>
#include <QString>
#include <vector>

#include "app/keypad/keypad_entry.h"

namespace orvex {

// The key labels of a layout, by row and column; an empty label is a cell without a key. The
// keys of the last column are twice as wide as the others.
using KeypadGrid = std::vector<std::vector<QString>>;

const KeypadGrid& keypadGrid(KeypadType type);

// Where the key in row i and column j (from 0) stands, and how wide it is, for a grid centred
// on (midX, midY) with keys w × h.
struct KeyPlace {
    QPointF centre;
    double width = 0;
};
KeyPlace keyPlace(const KeypadGrid& grid, int i, int j, double midX, double midY, double w,
                  double h);

}  // namespace orvex
